// Generated OpenTaxSolver-like templates: a title, section headings, value lines with
// comments, yes/no questions, notes and blank lines, in the mix the shipped templates have.
// The same text for the same size every time, so runs compare.

function* templateLines() {
  yield "Title:  Generated return 2025";
  yield "";
  for (let i = 1; ; i++) {
    if (i % 25 === 1) {
      yield "";
      yield `{ --- Schedule part ${Math.ceil(i / 25)} --- }`;
    }
    if (i % 11 === 0) yield "{ Enter amounts in dollars and cents. }";
    if (i % 7 === 0) yield `Q${i}?  no  { Answer yes or no }`;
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
