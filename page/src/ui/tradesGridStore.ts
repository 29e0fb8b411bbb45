// The trades grid's own state: the spreadsheet being edited, its undo history and its saving.
// Apart from the return's store: the spreadsheet is a file of its own, saved on its own.

import { checkTrade, type CheckedTrade } from "../model/trades/checks";
import { recordEdit, redoEdit, undoEdit, type GridHistory } from "./gridHistory";
import { editCell, newRow, writeRow, writeSpreadsheet, type Spreadsheet, type TradeRow } from "../model/trades/spreadsheet";

export interface GridState extends GridHistory<Spreadsheet> {
  sheet: Spreadsheet;
  /** The file's text as last read or written. */
  savedText: string;
  /** The sheet that text was read into or written from; null when the text is no sheet's (a new file). */
  savedSheet: Spreadsheet | null;
}

export const gridState = (sheet: Spreadsheet, savedText: string): GridState => ({
  sheet,
  savedText,
  savedSheet: writtenAs(sheet, savedText),
  past: [],
  future: [],
  lastCell: null,
});

const writtenAs = (sheet: Spreadsheet, text: string): Spreadsheet | null => (writeSpreadsheet(sheet) === text ? sheet : null);

const sameLine = (a: TradeRow, b: TradeRow, sheet: Spreadsheet) =>
  a === b || (a.before === b.before && a.ending === b.ending && writeRow(a, sheet) === writeRow(b, sheet));

/** Whether the file would change: row by row against the sheet last read or written, so a keystroke does not write out every row. */
export function isGridEdited(state: GridState): boolean {
  const { sheet, savedSheet: base } = state;
  if (sheet === base) return false;
  if (base === null || sheet.header !== base.header || sheet.trailing !== base.trailing || sheet.rows.length !== base.rows.length)
    return writeSpreadsheet(sheet) !== state.savedText;
  return !sheet.rows.every((row, i) => sameLine(row, base.rows[i], sheet));
}

const step = (state: GridState, rows: TradeRow[], cell: string | null = null): GridState => recordEdit(state, "sheet", { ...state.sheet, rows }, cell);

export function setCell(state: GridState, row: number, column: number, value: string): GridState {
  const rows = [...state.sheet.rows];
  if (rows[row].cells[column] === value) return state;
  rows[row] = editCell(rows[row], column, value);
  return step(state, rows, `${row}:${column}`);
}

export function addRow(state: GridState, at: number = state.sheet.rows.length): GridState {
  const rows = [...state.sheet.rows];
  rows.splice(at, 0, newRow(state.sheet));
  return step(state, rows);
}

export function removeRow(state: GridState, at: number): GridState {
  return step(state, state.sheet.rows.filter((_, i) => i !== at));
}

export function moveRow(state: GridState, at: number, by: -1 | 1): GridState {
  const to = at + by;
  if (to < 0 || to >= state.sheet.rows.length) return state;
  const rows = [...state.sheet.rows];
  [rows[at], rows[to]] = [rows[to], rows[at]];
  return step(state, rows);
}

/** Rows copied from a spreadsheet (tab-separated lines), written from the given cell on; rows are added as needed. */
export function pasteRows(state: GridState, row: number, column: number, text: string): GridState {
  const lines = text.replace(/\r\n?/g, "\n").replace(/\n$/, "").split("\n");
  const rows = [...state.sheet.rows];
  lines.forEach((line, i) => {
    const at = row + i;
    if (at >= rows.length) rows.push(newRow(state.sheet));
    let edited = rows[at];
    line.split("\t").forEach((value, j) => {
      if (column + j < 7) edited = editCell(edited, column + j, value.trim());
    });
    rows[at] = edited;
  });
  return step(state, rows);
}

export const undo = (state: GridState): GridState => undoEdit(state, "sheet");

export const redo = (state: GridState): GridState => redoEdit(state, "sheet");

export const saved = (state: GridState, text: string): GridState => ({ ...state, savedText: text, savedSheet: writtenAs(state.sheet, text), lastCell: null });

// A row's checks are kept while the row object is the same: only edited rows are checked again.
const checks = new WeakMap<TradeRow, CheckedTrade>();
export function checkRow(row: TradeRow): CheckedTrade {
  let checked = checks.get(row);
  if (!checked) {
    checked = checkTrade(row.cells);
    checks.set(row, checked);
  }
  return checked;
}

/** Trades from an import, added after the last row. */
export function appendRows(state: GridState, cells: readonly string[][]): GridState {
  return step(state, [...state.sheet.rows, ...cells.map((c) => newRow(state.sheet, c))]);
}
