import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { RecordsGrid } from "./RecordsGrid";
import { parseTemplate, setFieldEntries, type TemplateField } from "../model/template";
import { otherUnsavedWork } from "./otherUnsavedWork";

const TEXT =
  "Title:  US 1040 Individual Income Tax Return 2025\n" +
  "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\n" +
  "L10   { 20 sh ABC }   1-2-25   2-10-25\n" +
  "                      1000     1100\n" +
  "      { 5 sh XYZ }    3-4-25   5-6-25   400   380\n" +
  "      ;\n";

function open(text = TEXT) {
  const doc = { text };
  const fieldNow = () => parseTemplate(doc.text).find((f) => f.key === "L10");
  const onWrite = vi.fn((field: TemplateField, entries) => void (doc.text = setFieldEntries(doc.text, field, entries)));
  const onClose = vi.fn();
  render(<RecordsGrid field={fieldNow()!} currentField={fieldNow} onWrite={onWrite} onClose={onClose} />);
  return { doc, onWrite, onClose };
}
const cell = (column: string, row: number) => screen.getByRole("textbox", { name: `${column}, row ${row}` }) as HTMLInputElement;

describe("a record list in the grid", () => {
  afterEach(cleanup);

  it("writes its edits into the return in one step, one edited cell changing one line, and undoes them in the grid until then", () => {
    const { doc, onWrite } = open();
    expect([cell("Description", 1).value, cell("$Sales", 1).value, cell("$Cost", 2).value]).toEqual(["20 sh ABC", "1000", "380"]);
    fireEvent.input(cell("$Sales", 1), { target: { value: "105" } });
    fireEvent.input(cell("$Sales", 1), { target: { value: "1050" } });
    fireEvent.input(cell("Description", 2), { target: { value: "5 sh XYZ Corp" } });
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect([cell("$Sales", 1).value, cell("Description", 2).value]).toEqual(["1050", "5 sh XYZ"]);
    expect(otherUnsavedWork()).not.toBe(null);
    fireEvent.click(screen.getByRole("button", { name: "Save to return" }));
    expect(onWrite).toHaveBeenCalledTimes(1);
    expect(doc.text).toBe(TEXT.replace("1000     1100", "1050     1100"));
    expect([screen.queryByText("(unsaved changes)"), otherUnsavedWork()]).toEqual([null, null]);
  });

  it("marks a cell the solver would split, and writes nothing while one is", () => {
    const { onWrite } = open();
    fireEvent.input(cell("DateIn", 2), { target: { value: "3-4 -25" } });
    expect(cell("DateIn", 2).getAttribute("aria-invalid")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Save to return" }));
    expect(onWrite).not.toHaveBeenCalled();
    expect(screen.getByRole("status").textContent).toMatch(/correct them first/);
  });

  it("asks before closing on unsaved changes, and refuses to write over a list that changed meanwhile", async () => {
    const { doc, onWrite, onClose } = open();
    fireEvent.input(cell("$Cost", 2), { target: { value: "390" } });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).not.toHaveBeenCalled();
    doc.text = doc.text.replace("400   380", "401   380");
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Save to return" }));
    expect([onWrite.mock.calls.length, onClose.mock.calls.length]).toEqual([0, 0]);
    expect(screen.getByRole("status").textContent).toBe("L10 changed in the return since the grid opened it: close the grid and open it again.");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Discard changes" }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });
});
