// Reading an OpenTaxSolver template text into editable fields, and writing one
// field back by rebuilding its line. The field list is never stored: callers read
// it again from the text after every change, so the text stays the only state.
// Both directions run on every keystroke and are single passes over the lines.
//
// White space here is exactly JavaScript's `\s` / `trim()` set (U+FEFF included),
// which is why the code leans on trim(), trimStart() and `\s`; the reading, which
// works on positions, spells the same set out in isWhiteSpace.

export interface TemplateField {
  /** Line number, ":" and key, e.g. "8:L1"; unique within one reading. */
  id: string;
  /** The key as written, with its trailing ":" if any. */
  key: string;
  /** The key without one trailing ":" and with "_" shown as spaces. */
  label: string;
  /** Trimmed value part; never holds ";" or "{". */
  value: string;
  /** Trimmed text between the line's first "{" and last "}". */
  comment: string;
  /** Heading in force at this line; "General" before the first one. */
  section: string;
  lineIndex: number;
  /** White space before the key. */
  prefix: string;
  /** Spaces and tabs after the key; a tab when the key had none. */
  separator: string;
  /** The rest of the line from its first ";" or "{" on, untouched. */
  suffix: string;
}

export interface FieldGroup {
  section: string;
  fields: TemplateField[];
}

export const DEFAULT_SECTION = "General";

/** Text between the first "{" and the last "}" of the line, trimmed; "" when there is no such pair. */
export function commentOf(line: string): string {
  const open = line.indexOf("{");
  if (open < 0) return "";
  const close = line.lastIndexOf("}");
  if (close < open) return "";
  return line.slice(open + 1, close).trim();
}

function headingFromComment(comment: string): string {
  return comment.includes("---") ? headingWords(comment) : "";
}

function headingWords(comment: string): string {
  return comment.replace(/-+/g, " ").replace(/\s+/g, " ").trim();
}

/** The section name a line's comment announces (any comment with "---"); "" when none. */
export function sectionHeadingOf(line: string): string {
  return headingFromComment(commentOf(line));
}

/** Cuts the rest of a value line at its first ";" or "{": trimmed value before, untouched suffix from there. */
export function splitValue(rest: string): { value: string; suffix: string } {
  const semicolon = rest.indexOf(";");
  const brace = rest.indexOf("{");
  let cut = rest.length;
  if (semicolon >= 0) cut = semicolon;
  if (brace >= 0 && brace < cut) cut = brace;
  return { value: rest.slice(0, cut).trim(), suffix: rest.slice(cut) };
}

// ASCII characters allowed after a key's first letter.
const KEY_CHAR = new Uint8Array(128);
for (const c of "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_?#+/&.-") {
  KEY_CHAR[c.charCodeAt(0)] = 1;
}

function isAsciiLetter(code: number): boolean {
  return (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

// JavaScript's `\s` set, by code unit, for the scans that work on positions.
function isWhiteSpace(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 160) return false;
  return (
    code === 160 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

// The first character at or after `from` that ends the grammar's "." inside a
// line: a CR that is not part of a CR LF break; the text's length when none.
function nextLoneCr(text: string, from: number): number {
  let cr = text.indexOf("\r", from);
  while (cr >= 0 && text.charCodeAt(cr + 1) === 10) cr = text.indexOf("\r", cr + 2);
  return cr < 0 ? text.length : cr;
}

function nextIndexOf(text: string, search: string, from: number): number {
  const at = text.indexOf(search, from);
  return at < 0 ? text.length : at;
}

function isHeadingGap(code: number): boolean {
  return code === 45 /* - */ || isWhiteSpace(code);
}

/**
 * headingFromComment of the comment at text[from, to), which holds "---". A
 * heading is the comment's words with every run of hyphens and white space
 * between them made one space; when each such run already is one space, as in
 * "--- Income ---", it is a plain slice of the text.
 */
function headingAt(text: string, from: number, to: number): string {
  while (from < to && isHeadingGap(text.charCodeAt(from))) from++;
  while (to > from && isHeadingGap(text.charCodeAt(to - 1))) to--;
  if (from === to) return "";
  // Inside the bounds the last character is no gap, so i + 1 stays below `to`.
  for (let i = from; i < to; i++) {
    const code = text.charCodeAt(i);
    if (isHeadingGap(code) && (code !== 32 || isHeadingGap(text.charCodeAt(i + 1)))) {
      return headingWords(text.slice(from, to));
    }
  }
  return text.slice(from, to);
}

// The separators templates mostly use, shared rather than cut out for every
// field: fewer small strings for the collector to copy while the list is young.
const SEPARATORS = ["\t", "\t\t", " ", "  "];

function separatorOf(text: string, from: number, to: number): string {
  if (to === from) return "\t";
  for (const separator of SEPARATORS) {
    if (separator.length === to - from && text.startsWith(separator, from)) return separator;
  }
  return text.slice(from, to);
}

/** Every value line of the text as a field, in line order. Never throws; unreadable lines are passed over. */
export function parseTemplate(text: string): TemplateField[] {
  // This runs on every keystroke, so it reads the text in place by positions
  // and cuts out only the strings that end up in a field or a heading.
  const fields: TemplateField[] = [];
  const length = text.length;
  let section = DEFAULT_SECTION;
  // Where the next "{" and "---" stand, at or after where each was last
  // looked for (the text's length when there is none). Lines only move forward,
  // so each search starts past the previous find and together they read the
  // text once, whatever the lines hold.
  let nextOpen = -1;
  let nextDashes = -1;
  // The other characters that end the grammar's ".": CR, U+2028 and U+2029.
  let nextCr = -1;
  let nextLineSeparator = -1;
  let nextParagraphSeparator = -1;

  let lineStart = 0;
  for (let lineIndex = 0; ; lineIndex++) {
    const lineFeed = text.indexOf("\n", lineStart);
    const isLast = lineFeed < 0;
    let lineEnd = isLast ? length : lineFeed;
    // A CR right before the LF belongs to the break; at the very end it stays.
    if (!isLast && lineEnd > lineStart && text.charCodeAt(lineEnd - 1) === 13) lineEnd--;
    const nextLine = lineFeed + 1;

    // The comment: first "{" and last "}" of the line.
    if (nextOpen < lineStart) nextOpen = nextIndexOf(text, "{", lineStart);
    let open = -1;
    let close = -1;
    if (nextOpen < lineEnd) {
      open = nextOpen;
      // The last "}" if it stands after the "{": looked for from the end, where
      // it usually is (lastIndexOf is slow to call), and never further back than the "{".
      close = lineEnd - 1;
      while (close > open && text.charCodeAt(close) !== 125 /* } */) close--;
      if (close === open) close = -1;
    }
    // Bounds of the trimmed comment; cut out only for a heading or a field.
    let commentFrom = 0;
    let commentTo = 0;
    if (close >= 0) {
      commentFrom = open + 1;
      commentTo = close;
      while (commentFrom < commentTo && isWhiteSpace(text.charCodeAt(commentFrom))) commentFrom++;
      while (commentTo > commentFrom && isWhiteSpace(text.charCodeAt(commentTo - 1))) commentTo--;
      // Trimming takes no hyphen, so "---" in the comment is "---" between the braces.
      if (nextDashes <= open) nextDashes = nextIndexOf(text, "---", open + 1);
      if (nextDashes + 3 <= close) {
        // A heading wins over everything else, even on a line that begins with a key.
        const heading = headingAt(text, commentFrom, commentTo);
        if (heading !== "") {
          section = heading;
          if (isLast) break;
          lineStart = nextLine;
          continue;
        }
      }
    }

    // The value-line grammar ^(\s*)([A-Za-z][A-Za-z0-9_?#+/&.-]*:?)([ \t]*)(.*)$ by hand:
    // every group is greedy and the first attempt is the only one that can succeed, so
    // a left-to-right scan gives its groups without the backtracking that turns
    // quadratic on a long key before a CR. A blank line, ";" alone and lines opening
    // with "{", "}" or "#" all fail its first letter test.
    let keyStart = lineStart;
    while (keyStart < lineEnd && isWhiteSpace(text.charCodeAt(keyStart))) keyStart++;
    if (keyStart < lineEnd && isAsciiLetter(text.charCodeAt(keyStart))) {
      let keyEnd = keyStart + 1;
      let underscore = false;
      while (keyEnd < lineEnd) {
        const code = text.charCodeAt(keyEnd);
        if (code >= 128 || KEY_CHAR[code] === 0) break;
        if (code === 95 /* _ */) underscore = true;
        keyEnd++;
      }
      const colon = keyEnd < lineEnd && text.charCodeAt(keyEnd) === 58; /* : */
      if (colon) keyEnd++;
      let restStart = keyEnd;
      while (restStart < lineEnd) {
        const code = text.charCodeAt(restStart);
        if (code !== 32 && code !== 9) break;
        restStart++;
      }
      if (nextCr < restStart) nextCr = nextLoneCr(text, restStart);
      if (nextLineSeparator < restStart) nextLineSeparator = nextIndexOf(text, "\u2028", restStart);
      if (nextParagraphSeparator < restStart) nextParagraphSeparator = nextIndexOf(text, "\u2029", restStart);
      const readable = nextCr >= lineEnd && nextLineSeparator >= lineEnd && nextParagraphSeparator >= lineEnd;
      const isTitle = keyEnd - keyStart === 6 && text.startsWith("Title:", keyStart);
      if (readable && !isTitle) {
        // Key, prefix and separator hold no "{", so the line's first is the rest's.
        // The value before it is short: look for a ";" there by hand.
        const valueLimit = open >= 0 ? open : lineEnd;
        let cut = restStart;
        while (cut < valueLimit && text.charCodeAt(cut) !== 59 /* ; */) cut++;
        let valueStart = restStart;
        let valueEnd = cut;
        while (valueStart < valueEnd && isWhiteSpace(text.charCodeAt(valueStart))) valueStart++;
        while (valueEnd > valueStart && isWhiteSpace(text.charCodeAt(valueEnd - 1))) valueEnd--;
        const key = text.slice(keyStart, keyEnd);
        let label = key;
        if (colon) label = text.slice(keyStart, keyEnd - 1);
        if (underscore) label = label.replaceAll("_", " ");
        fields.push({
          id: `${lineIndex}:${key}`,
          key,
          label,
          value: valueEnd > valueStart ? text.slice(valueStart, valueEnd) : "",
          comment: commentTo > commentFrom ? text.slice(commentFrom, commentTo) : "",
          section,
          lineIndex,
          prefix: keyStart > lineStart ? text.slice(lineStart, keyStart) : "",
          separator: separatorOf(text, keyEnd, restStart),
          suffix: cut < lineEnd ? text.slice(cut, lineEnd) : "",
        });
      }
    }
    if (isLast) break;
    lineStart = nextLine;
  }
  return fields;
}

/**
 * The text with the field's line rebuilt around the new value, which goes in as
 * given. Lines are joined with LF, so the first edit also turns CR LF into LF.
 * A missing or empty line leaves the text exactly as it was.
 */
export function rewriteField(text: string, field: TemplateField, value: string): string {
  const index = field.lineIndex;
  if (!Number.isInteger(index) || index < 0) return text;
  // Find the line in place rather than splitting and joining every line:
  // this runs on each keystroke in a field.
  let start = 0;
  for (let i = 0; i < index; i++) {
    const lineFeed = text.indexOf("\n", start);
    if (lineFeed < 0) return text;
    start = lineFeed + 1;
  }
  let lineBreak = text.indexOf("\n", start);
  let end = lineBreak;
  if (lineBreak < 0) {
    lineBreak = end = text.length;
  } else if (end > start && text.charCodeAt(end - 1) === 13) {
    end--;
  }
  if (end === start) return text;
  const line = field.prefix + field.key + field.separator + value + field.suffix;
  return crLfToLf(text.slice(0, start)) + line + crLfToLf(text.slice(lineBreak));
}

// Removing the CR of every CR LF is what splitting into lines and joining
// them with LF does to the untouched lines.
function crLfToLf(part: string): string {
  return part.includes("\r\n") ? part.replaceAll("\r\n", "\n") : part;
}

const CHOICES_WITH_NA: readonly string[] = ["", "Yes", "No", "n/a", "Y", "N"];
const CHOICES: readonly string[] = ["", "Yes", "No", "Y", "N"];

/**
 * The choices of a yes/no field ("" is the blank entry), or null for free text.
 * The words count anywhere, also inside other words ("no" in "nonresident").
 */
export function fieldOptions(field: TemplateField): string[] | null {
  const joined = `${field.value} ${field.comment}`.toLowerCase();
  if (!joined.includes("yes") || !joined.includes("no")) return null;
  return (joined.includes("n/a") ? CHOICES_WITH_NA : CHOICES).slice();
}

/** Groups in order of first appearance; fields of equal section text share one group. */
export function groupBySection(fields: readonly TemplateField[]): FieldGroup[] {
  const groups: FieldGroup[] = [];
  const bySection = new Map<string, FieldGroup>();
  let group: FieldGroup | undefined;
  for (const field of fields) {
    // Fields of one section mostly stand together: skip the look-up for them.
    if (group === undefined || group.section !== field.section) group = bySection.get(field.section);
    if (group === undefined) {
      group = { section: field.section, fields: [] };
      bySection.set(field.section, group);
      groups.push(group);
    }
    group.fields.push(field);
  }
  return groups;
}

/** Fields whose key, label, comment and section, joined by spaces, contain the trimmed search (any case). */
export function filterFields(fields: readonly TemplateField[], search: string): TemplateField[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return fields.slice();
  return fields.filter((field) =>
    `${field.key} ${field.label} ${field.comment} ${field.section}`.toLowerCase().includes(needle),
  );
}
