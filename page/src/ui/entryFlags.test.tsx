import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/preact";
import { useCallback, useMemo, useState } from "preact/hooks";
import { FieldsView } from "./FieldsView";
import { goToField } from "./goToField";
import type { EditorStore } from "../store/editorStore";
import { faultPlace } from "../model/faultPlace";
import { parseTemplate, setFieldEntries, type EntryText, type TemplateField } from "../model/template";

afterEach(cleanup);

// A list whose second entry's note follows another with no space, and a record
// list whose records begin with their description.
const TEXT = [
  "L2b  100 { first }",
  "     12 { second }{two}",
  "     7",
  "     ;",
  "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }",
  "L10   { 20 sh ABC }   1-2-25   2-10-25",
  "                      1000     1100",
  "      ;",
  "",
].join("\n");

let text = "";
function Harness({ initial }: { initial: string }) {
  const [current, setCurrent] = useState(initial);
  text = current;
  const fields = useMemo(() => parseTemplate(current), [current]);
  const onEntriesChange = useCallback((f: TemplateField, e: readonly EntryText[]) => setCurrent((t) => setFieldEntries(t, f, e)), []);
  return <FieldsView text={current} fields={fields} searchText="" onSearchChange={() => {}} onFieldChange={() => {}} onEntriesChange={onEntriesChange} />;
}

const card = (key: string) => document.querySelector(`[data-field$=":${key}"]`)!;
const rows = (key: string) => [...card(key).querySelectorAll<HTMLElement>(".entry-row")];
const typeIn = async (input: HTMLInputElement, value: string) => {
  input.focus();
  input.value = value;
  fireEvent.input(input);
  await act(() => Promise.resolve());
};

describe("the fields view flags what the solver would refuse", () => {
  it("shows the flag in plain words on that entry only, and drops it once fixed", async () => {
    render(<Harness initial={TEXT} />);
    const flags = rows("L2b").map((row) => row.querySelector(".entry-row__flag")?.textContent ?? null);
    expect(flags).toEqual([null, 'The solver reads "{two}" as a value, not a note: put a space before its "{".', null]);
    const second = rows("L2b")[1].querySelector<HTMLInputElement>(".entry-row__value")!;
    expect([second.getAttribute("aria-invalid"), second.getAttribute("aria-describedby")]).toEqual(["true", rows("L2b")[1].querySelector(".entry-row__flag")!.id]);
    expect(card("L2b").querySelector(".entry-list__total")?.textContent).toBe("Total: not every entry is an amount");

    // Emptying the record's description: the record is flagged where the solver looks for it.
    const description = rows("L10")[0].querySelector<HTMLInputElement>(".entry-row__note")!;
    await typeIn(description, "");
    expect(text.split("\n")[5]).toBe("L10   1-2-25   2-10-25");
    expect(rows("L10")[0].querySelector(".entry-row__flag")?.textContent).toBe(
      'This record\'s Description is missing: the solver needs it as a note in column (a), before "1-2-25".',
    );
    await typeIn(rows("L10")[0].querySelector<HTMLInputElement>(".entry-row__note")!, "20 sh ABC");
    expect(text.split("\n")[5]).toBe("L10   { 20 sh ABC }  1-2-25   2-10-25");
    expect(card("L10").querySelector(".entry-row__flag")).toBeNull();
  });

  it("shows a record's description column as its first cell, named by the column", () => {
    render(<Harness initial={TEXT} />);
    const cells = [...rows("L10")[0].querySelectorAll("input")].map((input) => [input.className, input.getAttribute("aria-label"), input.value]);
    expect(cells).toEqual([
      ["entry-row__note", "Description 1", "20 sh ABC"],
      ["entry-row__value", "Record 1", "1-2-25 2-10-25"],
    ]);
  });

  it("Go to field puts the caret in the entry the solver's reason names", async () => {
    vi.useFakeTimers();
    try {
      render(<Harness initial={TEXT} />);
      const fields = parseTemplate(TEXT);
      const store = { getState: () => ({ searchText: "" }), setSearchText: vi.fn(), setActiveTab: vi.fn() } as unknown as EditorStore;
      const place = faultPlace(TEXT, fields, { line: "Bad float '{two}', reading L2b", keys: ["L2b"] })!;
      goToField(store, place.field, place.entry);
      vi.runAllTimers();
      expect(document.activeElement).toBe(rows("L2b")[1].querySelector(".entry-row__value"));
    } finally {
      vi.useRealTimers();
    }
  });
});
