import { describe, expect, it } from "vitest";
import { readSpreadsheet, writeSpreadsheet } from "../model/trades/spreadsheet";
import { addRow, gridState, isGridEdited, moveRow, pasteRows, redo, removeRow, setCell, undo, type GridState } from "./tradesGridStore";

const text =
  "Description;Date_Acquired;Date_Sold;Proceeds;Cost;Code;Adjustment\n".replace(/;/g, "\t") +
  "'10 sh ABC'\t3-14-24\t9-30-25\t1210.00\t900\t\t\n" +
  "5 sh XYZ\t1-2-25\t6-1-25\t140\t150\tW\t10\n";

const open = (): GridState => {
  const reading = readSpreadsheet(text, "trades.tsv");
  if (!reading.ok) throw new Error(reading.reason);
  return gridState(reading.sheet, text);
};
const lines = (state: GridState) => writeSpreadsheet(state.sheet).split("\n");

describe("the trades grid's edits", () => {
  it("saves an untouched file byte for byte, and one edited cell as one changed line", () => {
    const state = open();
    expect([writeSpreadsheet(state.sheet), isGridEdited(state)]).toEqual([text, false]);
    const edited = setCell(state, 0, 3, "1250.00");
    expect(isGridEdited(edited)).toBe(true);
    const before = text.split("\n");
    expect(lines(edited).flatMap((line, i) => (line === before[i] ? [] : [line]))).toEqual(["'10 sh ABC'\t3-14-24\t9-30-25\t1250.00\t900\t\t"]);
    // Typed back as it was, the row is written as it was read: nothing is unsaved.
    expect(isGridEdited(setCell(edited, 0, 3, "1210.00"))).toBe(false);
    expect(isGridEdited(setCell(edited, 0, 3, "1210.0"))).toBe(true);
  });

  it("undoes typing in one cell as one step, and other edits one by one", () => {
    let state = open();
    state = setCell(state, 1, 0, "5 sh X");
    state = setCell(state, 1, 0, "5 sh XY");
    state = addRow(state);
    state = moveRow(state, 2, -1);
    expect(state.sheet.rows.map((r) => r.cells[0])).toEqual(["10 sh ABC", "", "5 sh XY"]);
    state = undo(undo(state));
    expect(state.sheet.rows.map((r) => r.cells[0])).toEqual(["10 sh ABC", "5 sh XY"]);
    state = undo(state);
    expect([writeSpreadsheet(state.sheet), isGridEdited(state)]).toEqual([text, false]);
    state = redo(state);
    expect(state.sheet.rows[1].cells[0]).toBe("5 sh XY");
  });

  it("pastes tab-separated rows from the chosen cell on, adding rows as needed", () => {
    const state = pasteRows(open(), 1, 3, "100\t90\r\n200\t210\tW\t10\r\n");
    expect(state.sheet.rows.map((r) => r.cells.slice(3))).toEqual([
      ["1210.00", "900", "", ""],
      ["100", "90", "W", "10"],
      ["200", "210", "W", "10"],
    ]);
    expect(lines(state)[1]).toBe("'10 sh ABC'\t3-14-24\t9-30-25\t1210.00\t900\t\t");
  });

  it("removes a row and puts it back on undo", () => {
    const state = removeRow(open(), 0);
    expect(lines(state)).toEqual([text.split("\n")[0], text.split("\n")[2], ""]);
    expect(writeSpreadsheet(undo(state).sheet)).toBe(text);
  });
});
