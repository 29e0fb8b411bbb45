// Generated OpenTaxSolver-like returns: a title, section headings, value lines with
// comments, yes/no questions, notes and blank lines, in the mix the shipped templates have,
// and the lists users fill in: amounts one per line with notes down to a later ";", records
// over several lines, and comments over several lines. The same text for the same size
// every time, so runs compare.

function* templateLines() {
  yield "Title:  Generated return 2025";
  yield "";
  for (let i = 1; ; i++) {
    if (i % 25 === 1) {
      yield "";
      yield `{ --- Schedule part ${Math.ceil(i / 25)} --- }`;
    }
    if (i % 11 === 0) yield "{ Enter amounts in dollars and cents. }";
    if (i % 17 === 0) {
      yield `{ Taxable interest of line ${i}.`;
      yield "  (one payer per line, its name as a note) }";
    }
    if (i % 13 === 0) {
      yield `L${i}\t\t{ Wages of line ${i}, one W-2 per line }`;
      yield `\t52000.00\t{ Employer ${i} }`;
      yield "\t1200.50\t{ second job }";
      yield "\t;";
    } else if (i % 29 === 0) {
      yield "{ Enter for each:  $Cost Date, $Proceeds Date }";
      yield `T${i}\t-900.00\t3-14-24\t{ 10 shares of fund ${i} }`;
      yield "\t1210.00\t9-30-25";
      yield "\t~\t~";
      yield "\t;";
    } else if (i % 7 === 0) yield `Q${i}?  no  { Answer yes or no }`;
    else if (i % 5 === 0) yield `   L${i}a  125.50  ;  { Tax-exempt interest of line ${i} }`;
    else yield `L${i}\t\t;\t{ Wages, salaries, tips of line ${i} (W-2 box 1) }`;
  }
}

const isField = (line) => /^\s*[A-Za-z]/.test(line) && !line.startsWith("Title:");

/** A template of exactly `count` lines (the last one ends with a line break). */
export function templateOfLines(count) {
  const lines = [];
  for (const line of templateLines()) {
    if (lines.length === count) break;
    lines.push(line);
  }
  return lines.join("\n") + "\n";
}

/** A template with exactly `count` value lines, that is `count` fields in the editor. */
export function templateOfFields(count) {
  const lines = [];
  let fields = 0;
  for (const line of templateLines()) {
    if (fields === count && isField(line)) break;
    if (isField(line)) fields++;
    lines.push(line);
  }
  return lines.join("\n") + "\n";
}
