// A broker's export turned into trades the solver reads: its columns matched by their usual
// names, its amounts ("$1,234.56", "(12.00)") and dates ("2025-03-14", "3/14/25", "Various")
// written the way the spreadsheet needs them. A broker's file is a general CSV (quoted fields,
// doubled quotes, either delimiter), so a general CSV reader splits it.

import Papa from "papaparse";
import { checkTrade, type CellProblem } from "./checks";
import { blankSpreadsheet, newRow, writeSpreadsheet } from "./spreadsheet";

export const ROLES = ["description", "symbol", "quantity", "acquired", "sold", "proceeds", "cost", "code", "adjustment", "term"] as const;
export type Role = (typeof ROLES)[number];
export type ColumnMatch = Partial<Record<Role, number>>;

export const ROLE_NAMES: Record<Role, string> = {
  description: "Description",
  symbol: "Symbol",
  quantity: "Quantity",
  acquired: "Date acquired",
  sold: "Date sold",
  proceeds: "Proceeds",
  cost: "Cost basis",
  code: "Adjustment code",
  adjustment: "Adjustment amount",
  term: "Short or long term",
};

/** Roles a trade cannot do without; a description may come from the symbol instead. */
export const NEEDED: readonly Role[] = ["acquired", "sold", "proceeds", "cost"];

const normal = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, "");

// Whole names first, then words a name may contain; the first role to claim a column keeps it.
const EXACT: Record<Role, string[]> = {
  description: ["description", "descriptionofproperty", "security", "securitydescription", "securityname", "name", "investment", "asset"],
  symbol: ["symbol", "ticker", "securitysymbol", "cusip"],
  quantity: ["quantity", "qty", "shares", "units", "quantitysold", "numberofshares"],
  acquired: ["dateacquired", "acquired", "acquireddate", "opendate", "dateopened", "opened", "bought", "datebought", "purchasedate", "datepurchased"],
  sold: ["datesold", "sold", "solddate", "closedate", "dateclosed", "closed", "saledate", "dateofsale", "datesoldordisposed", "datedisposed"],
  proceeds: ["proceeds", "salesprice", "saleprice", "saleproceeds", "grossproceeds", "totalproceeds"],
  cost: ["cost", "costbasis", "basis", "costorotherbasis", "adjustedcostbasis", "totalcost"],
  code: ["code", "codes", "adjustmentcode", "adjustmentcodes", "washsalecode"],
  adjustment: ["adjustment", "adjustments", "adjustmentamount", "amountofadjustment", "washsale", "washsaleloss", "washsalelossdisallowed", "disallowedloss"],
  term: ["term", "holdingperiod", "shortlong", "shortorlong", "longshort", "type"],
};
const WORDS: [Role, string][] = [
  ["code", "code"],
  ["adjustment", "washsale"],
  ["adjustment", "adjust"],
  ["acquired", "acquired"],
  ["acquired", "open"],
  ["acquired", "purchase"],
  ["sold", "sold"],
  ["sold", "close"],
  ["sold", "disposed"],
  ["proceeds", "proceeds"],
  ["proceeds", "salesprice"],
  ["cost", "basis"],
  ["cost", "cost"],
  ["term", "term"],
  ["quantity", "quantity"],
  ["quantity", "shares"],
  ["description", "description"],
  ["symbol", "symbol"],
];

/** The column each role takes, by its header name; a column serves one role. */
export function matchColumns(header: readonly string[]): ColumnMatch {
  const match: ColumnMatch = {};
  const names = header.map(normal);
  const taken = new Set<number>();
  const claim = (role: Role, index: number) => {
    if (index < 0 || taken.has(index) || match[role] !== undefined) return;
    match[role] = index;
    taken.add(index);
  };
  for (const role of ROLES) claim(role, names.findIndex((n, i) => !taken.has(i) && EXACT[role].includes(n)));
  for (const [role, word] of WORDS) claim(role, names.findIndex((n, i) => !taken.has(i) && n.includes(word)));
  return match;
}

/** Roles still without a column that a trade needs. */
export function missingRoles(match: ColumnMatch): Role[] {
  const missing = NEEDED.filter((role) => match[role] === undefined);
  if (match.description === undefined && match.symbol === undefined) missing.unshift("description");
  return missing;
}

export interface BrokerTable {
  header: string[];
  rows: string[][];
}

export type BrokerReading = { ok: true; table: BrokerTable } | { ok: false; reason: string };

/**
 * The broker's rows under its header line. Lines above the header (account name, report
 * dates) are left out: the header is the first line in which two columns have a known name.
 */
export function readBrokerFile(text: string): BrokerReading {
  const body = text.replace(/^\uFEFF/, "");
  // Report lines above the header throw a guess by consistent columns, so the more common
  // of tab and comma is taken: a tab-separated file's amounts hold far fewer commas than it has tabs.
  const count = (c: string) => body.split(c).length - 1;
  const parsed = Papa.parse<string[]>(body, { skipEmptyLines: "greedy", delimiter: count("\t") > count(",") ? "\t" : "," });
  const rows = parsed.data;
  const headerAt = rows.findIndex((row) => Object.keys(matchColumns(row)).length >= 2);
  if (headerAt < 0) return { ok: false, reason: "No header line with column names such as Description, Date Acquired, Date Sold, Proceeds and Cost was found." };
  return { ok: true, table: { header: rows[headerAt].map((c) => c.trim()), rows: rows.slice(headerAt + 1) } };
}

/** "$1,234.56" → "1234.56", "(12.00)" → "-12.00", "-$5" → "-5"; null when it is no amount. */
export function plainAmount(text: string): string | null {
  let t = text.trim().replace(/\s+/g, "");
  if (t === "") return "";
  let negative = false;
  if (/^\(.*\)$/.test(t)) {
    negative = true;
    t = t.slice(1, -1);
  }
  const sign = /^([-+]?)\$?([-+]?)(.*)$/.exec(t)!;
  if (sign[1] === "-" || sign[2] === "-") negative = !negative;
  t = sign[3];
  if (!/^(\d{1,3}(,\d{3})+|\d+)(\.\d*)?$|^\.\d+$/.test(t)) return null;
  t = t.replace(/,/g, "");
  return negative && !/^[0.]+$/.test(t) ? "-" + t : t;
}

const pad2 = (n: string) => String(Number(n));

/** ISO or month/day/year to month/day/year; "various" and "inherited" kept as words. Null when unreadable. */
export function plainDate(text: string, term: "short" | "long" | null): string | null {
  const t = text.trim();
  const lower = t.toLowerCase();
  if (lower === "various") return term === null ? null : `various-${term}`;
  if (lower === "various-short" || lower === "various-long" || lower === "inherited") return lower;
  let m = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ].*)?$/.exec(t);
  if (m) return `${pad2(m[2])}/${pad2(m[3])}/${m[1]}`;
  m = /^(\d{1,2})([/-])(\d{1,2})\2(\d{4}|\d{2})(?: .*)?$/.exec(t);
  if (m) return `${pad2(m[1])}/${pad2(m[3])}/${m[4].length === 2 ? "20" + m[4] : m[4]}`;
  return null;
}

function termWord(text: string): "short" | "long" | null {
  const t = text.trim().toLowerCase();
  if (t.startsWith("short") || t === "st" || t === "s") return "short";
  if (t.startsWith("long") || t === "lt" || t === "l") return "long";
  return null;
}

export interface ConvertedTrade {
  /** Description, Date_Acquired, Date_Sold, Proceeds, Cost, Code, Adjustment. */
  cells: string[];
  /** The broker's row, for the preview. */
  source: string[];
  problems: CellProblem[];
}

const TOTAL_ROW = /^\s*(grand\s+)?totals?\b/i;

/** The broker's rows as trades; footer lines ("Total", "Totals for …") with no dates are left out. */
export function convertTrades(table: BrokerTable, match: ColumnMatch): ConvertedTrade[] {
  const at = (row: string[], role: Role) => (match[role] === undefined ? "" : (row[match[role]!] ?? "").trim());
  const out: ConvertedTrade[] = [];
  for (const row of table.rows) {
    if (row.every((c) => c.trim() === "")) continue;
    if (row.some((c) => TOTAL_ROW.test(c)) && at(row, "acquired") === "" && at(row, "sold") === "") continue;
    const problems: CellProblem[] = [];
    const name = at(row, "description") || at(row, "symbol");
    const quantity = at(row, "quantity");
    const description = quantity !== "" && !name.includes(quantity) ? `${quantity} ${name}` : name;
    const term = termWord(at(row, "term"));
    const date = (role: "acquired" | "sold", column: CellProblem["column"]) => {
      const raw = at(row, role);
      const converted = plainDate(raw, role === "acquired" ? term : null);
      if (converted !== null) return converted;
      problems.push({
        column,
        reason: /^various$/i.test(raw)
          ? "Acquired on various dates, and the file does not say whether short or long term: write various-short or various-long."
          : `'${raw}' is not a date Velltax can read: write month/day/year.`,
      });
      return raw;
    };
    const amount = (role: Role, column: CellProblem["column"]) => {
      const raw = at(row, role);
      const converted = plainAmount(raw);
      if (converted !== null) return converted;
      problems.push({ column, reason: `'${raw}' is not an amount Velltax can read.` });
      return raw;
    };
    const acquired = date("acquired", "Date_Acquired");
    const sold = date("sold", "Date_Sold");
    const proceeds = amount("proceeds", "Proceeds");
    const cost = amount("cost", "Cost");
    let adjustment = amount("adjustment", "Adjustment");
    if (/^-?[0.]*$/.test(adjustment)) adjustment = "";
    let code = at(row, "code").toUpperCase().replace(/[\s,;/-]+/g, "");
    // A wash sale column with an amount and no code column: the code is W.
    if (code === "" && adjustment !== "" && match.code === undefined) code = "W";
    const cells = [description, acquired, sold, proceeds, cost, code, adjustment];
    const seen = new Set(problems.map((p) => p.column));
    for (const p of checkTrade(cells).problems) if (!seen.has(p.column)) problems.push(p);
    out.push({ cells, source: row, problems });
  }
  return out;
}

/** The spreadsheet file for the converted trades, in the solver's format. */
export function spreadsheetText(trades: readonly ConvertedTrade[], name: string): string {
  const sheet = blankSpreadsheet(name);
  sheet.rows = trades.map((t) => newRow(sheet, t.cells));
  return writeSpreadsheet(sheet);
}
