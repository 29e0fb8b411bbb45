// What the US 1040 solver accepts in each cell of a trades spreadsheet, and what it makes
// of a trade: short or long term, and the totals. Pure functions over the cell texts.

/** A calendar day; months and days from 1. */
export interface Day {
  year: number;
  month: number;
  day: number;
}

/** A date acquired: a day, or one of the words the solver takes in its place. */
export type Acquired = { kind: "day"; day: Day } | { kind: "various-short" } | { kind: "various-long" } | { kind: "inherited" };

export type Term = "short" | "long";

export const COLUMNS = ["Description", "Date_Acquired", "Date_Sold", "Proceeds", "Cost", "Code", "Adjustment"] as const;
export type Column = (typeof COLUMNS)[number];
export const COLUMN_INDEX: Record<Column, number> = {
  Description: 0,
  Date_Acquired: 1,
  Date_Sold: 2,
  Proceeds: 3,
  Cost: 4,
  Code: 5,
  Adjustment: 6,
};

/** The header words the solver looks for, in its first five columns, in any letter case. */
export const HEADER_WORDS = ["DESCRIP", "ACQUIRED", "SOLD", "PROCEED", "COST"] as const;

/** Form 8949 column (f) codes. */
export const ADJUSTMENT_CODES = "BTNHDQXRWLESCMOZYP";

// Month-day-year, joined by "-" or "/": 3-14-25, 3/14/2025.
const DATE = /^(\d{1,2})([-/])(\d{1,2})\2(\d{2}|\d{4})$/;

const DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const leap = (year: number) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
const daysIn = (year: number, month: number) => DAYS[month - 1] + (month === 2 && leap(year) ? 1 : 0);

/** A month-day-year date, or null. Two-digit years below 70 are 20xx, others 19xx. */
export function parseDay(text: string): Day | null {
  const match = DATE.exec(text.trim());
  if (!match) return null;
  const month = Number(match[1]);
  const day = Number(match[3]);
  let year = Number(match[4]);
  if (match[4].length === 2) year += year < 70 ? 2000 : 1900;
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null;
  return { year, month, day };
}

export function parseAcquired(text: string): Acquired | null {
  const word = text.trim().toLowerCase();
  if (word === "various-short" || word === "various-long" || word === "inherited") return { kind: word };
  const day = parseDay(text);
  return day ? { kind: "day", day } : null;
}

const PLAIN_NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)$/;

/** A plain number (sign, digits, decimal point), or null: "$" and thousands commas are refused. */
export function parseAmount(text: string): number | null {
  const word = text.trim();
  return PLAIN_NUMBER.test(word) ? Number(word) : null;
}

/** True when every letter of the code is a Form 8949 code; an empty code is fine. */
export function knownCode(text: string): boolean {
  return [...text.trim()].every((c) => ADJUSTMENT_CODES.includes(c));
}

const dayOrder = (d: Day) => d.year * 10000 + d.month * 100 + d.day;

/** Held more than a year is long: sold after the same month and day a year on. */
export function termOf(acquired: Acquired, sold: Day): Term {
  if (acquired.kind === "various-short") return "short";
  if (acquired.kind !== "day") return "long";
  const a = acquired.day;
  return dayOrder(sold) > dayOrder({ ...a, year: a.year + 1 }) ? "long" : "short";
}

export const boughtAfterSold = (acquired: Acquired, sold: Day) =>
  acquired.kind === "day" && dayOrder(acquired.day) > dayOrder(sold);

/** One cell the solver would refuse, with the reason in plain words. */
export interface CellProblem {
  column: Column;
  reason: string;
}

/** A trade as the solver reads it; null figures where a cell is refused. */
export interface CheckedTrade {
  problems: CellProblem[];
  term: Term | null;
  proceeds: number | null;
  /** Always positive: the solver ignores the sign of a cost. */
  cost: number | null;
  adjustment: number | null;
}

const notANumber = (text: string) =>
  text.trim() === ""
    ? "Empty: the solver needs a number here."
    : `'${text.trim()}' is not a plain number: write it as 1234.56, without $, commas or parentheses.`;

/** The checks of one trade's cells (description, acquired, sold, proceeds, cost, code, adjustment). */
export function checkTrade(cells: readonly string[]): CheckedTrade {
  const cell = (c: Column) => cells[COLUMN_INDEX[c]] ?? "";
  const problems: CellProblem[] = [];
  const acquired = parseAcquired(cell("Date_Acquired"));
  if (!acquired)
    problems.push({
      column: "Date_Acquired",
      reason: `'${cell("Date_Acquired").trim()}' is not a date the solver reads: write month-day-year (3-14-25 or 3/14/2025), various-short, various-long or inherited.`,
    });
  const sold = parseDay(cell("Date_Sold"));
  if (!sold)
    problems.push({
      column: "Date_Sold",
      reason: `'${cell("Date_Sold").trim()}' is not a date the solver reads: write month-day-year (3-14-25 or 3/14/2025).`,
    });
  if (acquired && sold && boughtAfterSold(acquired, sold))
    problems.push({ column: "Date_Acquired", reason: "Bought after it was sold: the date acquired is later than the date sold." });
  const proceeds = parseAmount(cell("Proceeds"));
  if (proceeds === null) problems.push({ column: "Proceeds", reason: notANumber(cell("Proceeds")) });
  const cost = parseAmount(cell("Cost"));
  if (cost === null) problems.push({ column: "Cost", reason: notANumber(cell("Cost")) });
  if (!knownCode(cell("Code")))
    problems.push({
      column: "Code",
      reason: `'${cell("Code").trim()}' holds a letter that is no Form 8949 adjustment code (${ADJUSTMENT_CODES.split("").join(", ")}).`,
    });
  const adjustment = cell("Adjustment").trim() === "" ? 0 : parseAmount(cell("Adjustment"));
  if (adjustment === null) problems.push({ column: "Adjustment", reason: notANumber(cell("Adjustment")) });
  const term = acquired && sold && !boughtAfterSold(acquired, sold) ? termOf(acquired, sold) : null;
  return { problems, term, proceeds, cost: cost === null ? null : Math.abs(cost), adjustment };
}

export interface TermTotals {
  proceeds: number;
  cost: number;
  adjustment: number;
  gain: number;
  count: number;
}

export interface Totals {
  short: TermTotals;
  long: TermTotals;
  /** Trades left out of the totals because a cell is refused. */
  refused: number;
}

const empty = (): TermTotals => ({ proceeds: 0, cost: 0, adjustment: 0, gain: 0, count: 0 });
// Sums in hundredths of a cent, so that adding thousands of trades leaves no binary fraction.
const units = (n: number) => Math.round(n * 10000);

/** Totals by term of the trades the solver would read; gain is proceeds - cost + adjustment. */
export function totalTrades(trades: readonly CheckedTrade[]): Totals {
  const sums = { short: [0, 0, 0, 0], long: [0, 0, 0, 0] };
  const counts = { short: 0, long: 0 };
  let refused = 0;
  for (const t of trades) {
    if (t.problems.length > 0 || t.term === null) {
      refused++;
      continue;
    }
    const s = sums[t.term];
    const p = units(t.proceeds!);
    const c = units(t.cost!);
    const a = units(t.adjustment!);
    s[0] += p;
    s[1] += c;
    s[2] += a;
    s[3] += p - c + a;
    counts[t.term]++;
  }
  const make = (term: Term): TermTotals => {
    const [proceeds, cost, adjustment, gain] = sums[term].map((u) => u / 10000);
    return { proceeds, cost, adjustment, gain, count: counts[term] };
  };
  return { short: make("short"), long: make("long"), refused };
}

/** Two decimals, with a minus sign: how the totals are shown and echoed. */
export const formatMoney = (n: number) => (Math.round(n * 100) / 100).toFixed(2).replace(/^-(0\.00)$/, "$1");
