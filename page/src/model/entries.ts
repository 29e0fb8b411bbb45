// What the words of a list field are to a solver: amounts it adds up, or records
// of several items. Pure helpers shared by the reading and the fields view.

/** One line of a list field: its words outside comments and that line's note. */
export interface FieldEntry {
  /** The line's words outside comments, joined by single spaces. */
  value: string;
  /** The line's comment before the list's ";", trimmed; "" when none. */
  note: string;
  lineIndex: number;
}

/** An entry to write; one that keeps the `lineIndex` of an unchanged entry keeps its line as it is. */
export interface EntryText {
  value: string;
  note: string;
  lineIndex?: number;
}

// An optional sign, an optional "$", digits (thousands commas allowed) and decimals.
const AMOUNT = /^[-+]?\$?[-+]?(?:\d{1,3}(?:,\d{3})+|\d*)(?:\.\d*)?$/;
const DIGIT = /\d/;
const DATE = /^\d{1,4}[-/.]\d{1,2}[-/.]\d{1,4}$/;
// In any letter case, as the column hint finds it.
const RECORD_HINT = /enter for each\b/i;

export function isAmount(word: string): boolean {
  // Plain amounts ("1200.50", "-75") by hand: this runs for list words on every keystroke.
  let at = 0;
  let digits = 0;
  let point = false;
  const first = word.charCodeAt(0);
  if (first === 45 || first === 43) at = 1; /* - + */
  for (; at < word.length; at++) {
    const code = word.charCodeAt(at);
    if (code >= 48 && code <= 57) digits++;
    else if (code === 46 /* . */ && !point) point = true;
    else return (code === 44 /* , */ || code === 36) /* $ */ && AMOUNT.test(word) && DIGIT.test(word);
  }
  return digits > 0;
}

/**
 * A list whose words are all amounts is an amount list, also when a line holds
 * several; records hold dates, "~" for empty items, or several words that are
 * not all amounts. An empty list is a record list when its description says what
 * each record holds.
 */
export function listKind(entries: readonly FieldEntry[], description: string): "amounts" | "records" {
  if (entries.length === 0) return RECORD_HINT.test(description) ? "records" : "amounts";
  let severalWords = false;
  let otherWord = false;
  for (const entry of entries) {
    // Word by word without splitting: this runs for every list on every keystroke.
    const value = entry.value;
    let start = 0;
    for (;;) {
      const space = value.indexOf(" ", start);
      const word = space < 0 ? (start === 0 ? value : value.slice(start)) : value.slice(start, space);
      if (!isAmount(word)) {
        if (word.includes("~") || DATE.test(word)) return "records";
        otherWord = true;
      }
      if (space < 0) break;
      severalWords = true;
      start = space + 1;
    }
  }
  return severalWords && otherWord ? "records" : "amounts";
}

/**
 * The sum the solver reads from an amounts field, written with as many decimals
 * as its most precise amount (at least two when any has a decimal point); null
 * when a word is no amount, since the solver then stops instead of adding.
 */
export function amountsTotal(entries: readonly FieldEntry[]): string | null {
  let sum = 0;
  let decimals = -1;
  for (const entry of entries) {
    for (const word of entry.value.split(" ")) {
      if (word === "") continue;
      if (!isAmount(word)) return null;
      const plain = word.replace(/[$,]/g, "");
      const point = plain.indexOf(".");
      if (point >= 0) decimals = Math.max(decimals, 2, plain.length - point - 1);
      sum += Number(plain);
    }
  }
  // Rounded to the most precise amount's decimals, so no binary fraction shows.
  return sum.toFixed(Math.max(0, decimals));
}

/** The "Enter for each: ..." part of a records field's description: what each record holds. */
export function columnHint(description: string): string {
  const at = description.search(RECORD_HINT);
  return at < 0 ? "" : description.slice(at);
}
