import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { TradesGrid } from "./TradesGrid";
import { CLOSE_REQUESTED, guardUnsavedWork } from "./unsavedGuard";
import { EditorStore, initialEditorState, type EditorState } from "../store/editorStore";
import { installShortcuts } from "./shortcuts";
import { fakeHost } from "../testing/fakeHost";
import { CommandFailure } from "../platform/invoke";

const file =
  "Description,Date_Acquired,Date_Sold,Proceeds,Cost,Code,Adjustment\r\n" +
  '"10 sh ABC, Inc.",3-14-24,9-30-25,1210.00,900,,\r\n' +
  "5 sh XYZ,1-2-25,6-1-25,140,150,W,10\r\n" +
  "2 sh QRS,1-2-25,6-1-25,\"$1,210.00\",5,,\r\n";

// The grid's own file is read as version "v1"; each write leaves a new version.
function client(content: string | Error, others: Record<string, string | Error> = {}) {
  let version = 1;
  return {
    readTextFile: vi.fn(async (path: string) => {
      const other = others[path];
      if (other instanceof Error) throw other;
      if (other !== undefined) return { content: other, stamp: "other" };
      if (content instanceof Error) throw content;
      return { content, stamp: `v${version}` };
    }),
    choosePath: vi.fn(async () => ({ path: Object.keys(others)[0] ?? null })),
    writeTextFile: vi.fn(async (path: string, _text: string, _expected?: string | null) => ({ path, stamp: `v${++version}` })),
  };
}

const cell = (column: string, row: number) => screen.getByRole("textbox", { name: `${column}, row ${row}` }) as HTMLInputElement;
const totalsRow = (label: string) =>
  within(screen.getByRole("region", { name: "Trade totals" }))
    .getByRole("rowheader", { name: label })
    .parentElement!.textContent;

describe("the trades grid", () => {
  afterEach(cleanup);

  it("shows each trade with its term, marks a refused cell with its reason and totals the rest", async () => {
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={client(file)} onClose={vi.fn()} />);
    await waitFor(() => expect(cell("Description", 1).value).toBe("10 sh ABC, Inc."));
    const proceeds = cell("Proceeds", 3);
    expect(proceeds.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(proceeds.getAttribute("aria-describedby")!)!.textContent).toMatch(/'\$1,210.00' is not a plain number/);
    expect(cell("Proceeds", 1).getAttribute("aria-invalid")).toBe(null);
    expect([...document.querySelectorAll(".trades-grid__term")].map((td) => td.textContent)).toEqual(["Long", "Short", "Short"]);
    expect(totalsRow("Short term")).toBe("Short term1140.00150.0010.000.00");
    expect(totalsRow("Long term")).toBe("Long term11210.00900.000.00310.00");
    expect(screen.getByText(/1 trade holds a cell the solver refuses/)).toBeTruthy();
  });

  it("saves one edited cell as one changed line, the rest as it was read", async () => {
    const host = client(file);
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={host} onClose={vi.fn()} />);
    await waitFor(() => cell("Proceeds", 3));
    fireEvent.input(cell("Proceeds", 3), { target: { value: "1210.00" } });
    expect(cell("Proceeds", 3).getAttribute("aria-invalid")).toBe(null);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(host.writeTextFile).toHaveBeenCalled());
    expect(host.writeTextFile.mock.calls[0]).toEqual(["/r/t.csv", file.replace('"$1,210.00"', '"1210.00"'), "v1"]);
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Saved /r/t.csv."));
  });

  it("asks before closing on unsaved changes, and takes the window's Undo and Redo while shown, leaving the return's history alone", async () => {
    const onClose = vi.fn();
    const store = { getState: () => ({ question: null, busyState: "idle" }), undo: vi.fn(), redo: vi.fn() };
    const stopShortcuts = installShortcuts(store as unknown as EditorStore);
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={client(file)} onClose={onClose} />);
    await waitFor(() => cell("Code", 1));
    fireEvent.input(cell("Code", 1), { target: { value: "K" } });
    expect(cell("Code", 1).getAttribute("aria-invalid")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Cancel" }));
    fireEvent.keyDown(cell("Code", 1), { key: "z", ctrlKey: true });
    await waitFor(() => expect(cell("Code", 1).value).toBe(""));
    fireEvent.keyDown(cell("Code", 1), { key: "y", ctrlKey: true });
    await waitFor(() => expect(cell("Code", 1).value).toBe("K"));
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(cell("Code", 1).value).toBe("");
    expect([store.undo, store.redo].map((f) => f.mock.calls.length)).toEqual([0, 0]);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalled();
    cleanup();
    // Once the grid is gone, Undo is the return's again.
    fireEvent.keyDown(document.body, { key: "z", ctrlKey: true });
    expect(store.undo).toHaveBeenCalledTimes(1);
    stopShortcuts();
  });

  it("settles its changes before the return is replaced or computed: Cancel keeps both, Discard closes the grid and goes on", async () => {
    const host = fakeHost();
    const text = "Title:  US 1040 Individual Income Tax Return 2025\nL1 ;\n";
    const initial: EditorState = { ...initialEditorState({}, new Map()), templateText: text, savedText: text, loadPath: "/r/other.txt" };
    const store = new EditorStore(host.client, initial, () => 0);
    const onClose = vi.fn();
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={client(file)} onClose={onClose} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.input(cell("Cost", 1), { target: { value: "901" } });

    for (const act of [store.loadFile, store.computeTax]) {
      const cancelled = act();
      fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
      await cancelled;
      expect([host.requests.length, onClose.mock.calls.length]).toEqual([0, 0]);
    }

    void store.loadFile();
    fireEvent.click(await screen.findByRole("button", { name: "Discard changes" }));
    await waitFor(() => expect(host.requests.map((r) => r.command)).toEqual(["read_text_file"]));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("saves as a new name beside the return, asking before it replaces a file, and names it on the line by its full path", async () => {
    const host = client(file, { "/r/old.csv": "x" });
    const onRenamed = vi.fn();
    render(<TradesGrid name="t.csv" path="/r/t.csv" returnPath="/r/fed.txt" client={host} onClose={vi.fn()} onRenamed={onRenamed} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.input(cell("Cost", 2), { target: { value: "151" } });
    fireEvent.click(screen.getByRole("button", { name: "Save as…" }));
    const question = await screen.findByRole("alertdialog", { name: "Replace file" });
    expect(question.textContent).toMatch("/r/old.csv already exists");
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    expect([host.writeTextFile.mock.calls.length, onRenamed.mock.calls.length]).toEqual([0, 0]);

    fireEvent.click(screen.getByRole("button", { name: "Save as…" }));
    fireEvent.click(within(await screen.findByRole("alertdialog", { name: "Replace file" })).getByRole("button", { name: "Replace" }));
    await waitFor(() => expect(onRenamed).toHaveBeenCalledWith("/r/old.csv"));
    expect(host.writeTextFile.mock.calls).toEqual([["/r/old.csv", file.replace(",150,W,", ",151,W,"), null]]);
    expect(screen.getByRole("dialog").getAttribute("aria-label")).toBe("Trades in old.csv");
    expect(screen.queryByText("(unsaved changes)")).toBe(null);
  });

  it("asks before Save as replaces a file it cannot read", async () => {
    const host = client(file, { "/r/binary.csv": new CommandFailure("Could not read file /r/binary.csv: it is not UTF-8 text", "invalid") });
    render(<TradesGrid name="t.csv" path="/r/t.csv" returnPath="/r/fed.txt" client={host} onClose={vi.fn()} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.click(screen.getByRole("button", { name: "Save as…" }));
    fireEvent.click(within(await screen.findByRole("alertdialog", { name: "Replace file" })).getByRole("button", { name: "Cancel" }));
    expect(host.writeTextFile).not.toHaveBeenCalled();
  });

  it("saves only over the version it read: a row another program added is not lost unasked", async () => {
    const host = client(file);
    const changed = new CommandFailure("/r/t.csv was changed by another program since you opened it.", "changed");
    host.writeTextFile.mockRejectedValueOnce(changed).mockRejectedValueOnce(changed);
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={host} onClose={vi.fn()} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.input(cell("Cost", 1), { target: { value: "901" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    const question = await screen.findByRole("alertdialog", { name: "File changed" });
    expect(question.textContent).toMatch("t.csv was changed by another program since you opened it.");
    expect(host.writeTextFile.mock.calls.map((call) => call[2])).toEqual(["v1"]);
    // Cancel keeps the grid's edits unsaved; a second Save asks again.
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    expect(screen.getByText("(unsaved changes)")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    fireEvent.click(within(await screen.findByRole("alertdialog", { name: "File changed" })).getByRole("button", { name: "Overwrite" }));
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Saved /r/t.csv."));
    expect(host.writeTextFile.mock.calls.map((call) => call[2])).toEqual(["v1", "v1", null]);
    // The next save names the version this one wrote.
    fireEvent.input(cell("Cost", 1), { target: { value: "902" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(host.writeTextFile).toHaveBeenCalledTimes(4));
    expect(host.writeTextFile.mock.calls[3][2]).toBe("v2");
  });

  it.each([
    ["/r/fed.txt", "That is the return's own file: choose another name for the spreadsheet."],
    ["/r/t.xlsx", "A trades spreadsheet's name must end in .csv, .tsv or .txt."],
  ])("saves nothing as %s", async (chosen, reason) => {
    const host = client(file, { [chosen]: "Title: US 1040" });
    const onRenamed = vi.fn();
    render(<TradesGrid name="t.csv" path="/r/t.csv" returnPath="/r/fed.txt" client={host} onClose={vi.fn()} onRenamed={onRenamed} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.click(screen.getByRole("button", { name: "Save as…" }));
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe(reason));
    expect([host.writeTextFile.mock.calls.length, onRenamed.mock.calls.length, screen.queryByRole("alertdialog")]).toEqual([0, 0, null]);
  });

  it("pastes rows copied from a spreadsheet and offers a new file when there is none", async () => {
    render(
      <TradesGrid
        name="new.csv"
        path="/r/new.csv"
        client={client(new CommandFailure("Could not read file /r/new.csv: No such file or directory (os error 2)", "not_found"))}
        onClose={vi.fn()}
      />,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Start a new spreadsheet" }));
    fireEvent.click(screen.getByRole("button", { name: "Add row" }));
    const paste = new Event("paste", { bubbles: true, cancelable: true }) as Event & { clipboardData: unknown };
    paste.clipboardData = { getData: () => "A\t1-2-25\t3-4-25\t10\t4\nB\t1-2-24\t3-4-25\t20\t5\n" };
    fireEvent(cell("Description", 1), paste);
    expect([cell("Description", 2).value, cell("Cost", 2).value]).toEqual(["B", "5"]);
    expect(totalsRow("Long term")).toBe("Long term120.005.000.0015.00");
  });

  it("marks the window unsaved while the grid is, and settles its changes before the window closes", async () => {
    const host = fakeHost();
    const initial: EditorState = { ...initialEditorState({}, new Map()), filePath: "/r/US_1040.txt" };
    const store = new EditorStore(host.client, initial, () => 0);
    const stop = guardUnsavedWork(store, host.client);
    const told = () => host.requests.filter((r) => r.command === "set_unsaved_changes").map((r) => r.args);
    const closes = () => host.requests.filter((r) => r.command === "close_window").length;
    const onClose = vi.fn();
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={client(file)} onClose={onClose} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.input(cell("Cost", 1), { target: { value: "901" } });
    await waitFor(() => expect(told().at(-1)).toEqual({ unsaved: true, fileName: "US_1040.txt" }));

    window.dispatchEvent(new Event(CLOSE_REQUESTED));
    fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(closes()).toBe(0);

    window.dispatchEvent(new Event(CLOSE_REQUESTED));
    fireEvent.click(await screen.findByRole("button", { name: "Discard changes" }));
    await waitFor(() => expect(closes()).toBe(1));
    // Asked once: the discarded grid is not asked about again, nor the untouched return.
    expect([onClose.mock.calls.length, screen.queryByRole("alertdialog")]).toEqual([1, null]);
    expect(told().at(-1)).toEqual({ unsaved: false, fileName: "US_1040.txt" });
    stop();
  });

  it("adds an imported broker export's trades as new rows, saved with the grid", async () => {
    const exported = readFileSync("src/model/trades/fixtures/broker-columns-by-name.csv", "utf8"); // vitest runs in page/
    render(<TradesGrid name="t.csv" path="/r/t.csv" client={client(file, { "/dl/export.csv": exported })} onClose={vi.fn()} />);
    await waitFor(() => cell("Cost", 1));
    fireEvent.click(screen.getByRole("button", { name: "Import trades" }));
    fireEvent.click(screen.getByRole("button", { name: "Choose broker file…" }));
    fireEvent.click(await screen.findByRole("button", { name: "Add 4 trades to the grid" }));
    expect([cell("Description", 4).value, cell("Proceeds", 4).value, cell("Adjustment", 5).value]).toEqual(["10 ABCD CORP COM", "1210.00", "10.00"]);
    expect(screen.getByText("(unsaved changes)")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(screen.queryByRole("textbox", { name: "Description, row 4" })).toBe(null);
  });
});
