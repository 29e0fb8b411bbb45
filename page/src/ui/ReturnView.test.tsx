import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { findForm } from "../model/catalogue";
import { initialReturnState, type ReturnState } from "../store/returnState";
import type { ReturnStore } from "../store/returnStore";
import { ReturnView } from "./ReturnView";

afterEach(cleanup);

const texts = (container: ParentNode, selector: string) => [...container.querySelectorAll(selector)].map((e) => e.textContent);

function storeShowing(changes: Partial<ReturnState>) {
  const state = { ...initialReturnState, ...changes };
  return {
    getState: () => state,
    subscribe: () => () => {},
    computeAll: vi.fn(async () => {}),
    stop: vi.fn(async () => {}),
    openForm: vi.fn(async () => {}),
    newReturnInChosenFolder: vi.fn(async () => true),
    startFromLastYearInChosenFolders: vi.fn(async () => true),
    answerCarry: vi.fn(),
  };
}

const rows: ReturnState["rows"] = [
  {
    name: "US_1040.txt",
    path: "/r/US_1040.txt",
    form: findForm("us-1040"),
    status: { kind: "edited" },
    figures: [
      { caption: "Refund", key: "L35a", amount: "310.00", words: "", uncertain: false, note: "", goesTo: "", part: "refund" },
      { caption: "Total tax", key: "L24", amount: "5,200.50", words: "", uncertain: false, note: "", goesTo: "", part: null },
    ],
    output: { path: "/r/US_1040_out.txt", text: "L24 = 5200.50\nL35a = 310.00\n", modified: 1 },
  },
  { name: "CA_540.txt", path: "/r/CA_540.txt", form: findForm("ca-540"), status: { kind: "stale", changed: "US 1040" }, figures: [], output: null },
];

describe("the Return view", () => {
  it("lists each form file with its status in words and its refund or amount owed; Open opens its file", () => {
    const store = storeShowing({ folder: "/r", rows });
    const { container } = render(<ReturnView store={store as unknown as ReturnStore} />);
    expect([...container.querySelectorAll(".return-forms tbody tr")].map((tr) => texts(tr, "td").slice(0, 4))).toEqual([
      ["US 1040", "US_1040.txt", "Edited since computed", "Refund 310.00"],
      ["California 540", "CA_540.txt", "Computed before US 1040 changed", ""],
    ]);
    fireEvent.click(container.querySelectorAll<HTMLButtonElement>(".return-forms button")[1]);
    expect(store.openForm).toHaveBeenCalledWith("/r/CA_540.txt");
    fireEvent.click(screen.getByText("Compute all"));
    expect(store.computeAll).toHaveBeenCalledTimes(1);
  });

  it("leads from a failed form to the field its reason names", () => {
    const failed = { ...rows[1], status: { kind: "failed" as const, reason: "Bad float 'abc', reading L71" }, place: { fieldId: "2:L71", entry: null } };
    const went = vi.fn();
    const { container } = render(<ReturnView store={storeShowing({ folder: "/r", rows: [rows[0], failed] }) as unknown as ReturnStore} onGoToField={went} />);
    expect(texts(container, ".return-status")).toEqual(["Edited since computed", "Failed: Bad float 'abc', reading L71Go to field"]);
    fireEvent.click(screen.getByText("Go to field"));
    expect(went).toHaveBeenCalledWith("/r/CA_540.txt", { fieldId: "2:L71", entry: null });
  });

  it("shows the progress and Stop while computing, and the whole return's figures after", () => {
    const running = storeShowing({ folder: "/r", rows, running: true, progress: "Computing California 540, 3 of 5" });
    const { container, unmount } = render(<ReturnView store={running as unknown as ReturnStore} />);
    expect(screen.getByRole("status").textContent).toBe("Computing California 540, 3 of 5");
    expect(screen.getByText<HTMLButtonElement>("Compute all").disabled).toBe(true);
    fireEvent.click(screen.getByText("Stop"));
    expect(running.stop).toHaveBeenCalledTimes(1);
    expect(container.querySelector(".return-figures")).toBeNull();
    unmount();

    const done = storeShowing({
      folder: "/r",
      rows,
      outcome: "Computed 2 forms.",
      notes: ["US 1040 and Form 8960 read each other and still changed after 5 rounds; check their figures."],
      figures: [
        { form: "US 1040", caption: "Refund", amount: "310.00" },
        { form: "California 540", caption: "Amount owed", amount: "12.00" },
      ],
    });
    const after = render(<ReturnView store={done as unknown as ReturnStore} />);
    expect(screen.getByRole("status").textContent).toBe("Computed 2 forms.");
    expect(screen.queryByText("Stop")).toBeNull();
    expect(texts(after.container, ".return-note")).toEqual(done.getState().notes);
    expect(texts(after.container, ".return-figures div")).toEqual(["US 1040310.00Refund", "California 54012.00Amount owed"]);
  });

  it("writes only the texts that changed when the state moves on: an empty cell is not written again", async () => {
    let state: ReturnState = { ...initialReturnState, folder: "/r", rows, running: true, progress: "" };
    const listeners = new Set<() => void>();
    const store = { ...storeShowing({}), getState: () => state, subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)) };
    const { container } = render(<ReturnView store={store as unknown as ReturnStore} />);
    const written: string[] = [];
    const observer = new MutationObserver((records) => records.forEach((r) => written.push(r.target.textContent ?? "")));
    observer.observe(container, { subtree: true, characterData: true });
    await act(() => {
      state = { ...state, rows: rows.map((row) => ({ ...row })) };
      listeners.forEach((l) => l());
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    observer.disconnect();
    expect(written).toEqual([]);
    expect(texts(container, ".return-forms tbody tr:last-child td")[3]).toBe("");
  });

  it("New return offers the forms with the US 1040 ticked, then asks for the folder", () => {
    const store = storeShowing({});
    render(<ReturnView store={store as unknown as ReturnStore} />);
    expect(screen.getByText<HTMLButtonElement>("Compute all").disabled).toBe(true);
    fireEvent.click(screen.getByText("New return"));
    const box = (name: string) => document.querySelector<HTMLInputElement>(`.new-return input[name="${name}"]`)!;
    expect(box("us-1040").checked).toBe(true);
    fireEvent.click(box("ca-540"));
    fireEvent.click(screen.getByText("Choose folder and start"));
    expect(store.newReturnInChosenFolder).toHaveBeenCalledWith(["us-1040", "ca-540"]);
  });

  it("New return offers greyed, with the reason, the forms the OpenTaxSolver copy lacks, and never sends them", () => {
    const store = storeShowing({});
    render(<ReturnView store={store as unknown as ReturnStore} notInCopy={new Set(["us-1040", "az-140"])} />);
    fireEvent.click(screen.getByText("New return"));
    const box = (name: string) => document.querySelector<HTMLInputElement>(`.new-return input[name="${name}"]`)!;
    expect([box("us-1040").disabled, box("us-1040").checked, box("az-140").disabled, box("ca-540").disabled]).toEqual([true, false, true, false]);
    expect(box("az-140").parentElement!.textContent).toBe("Arizona 140 (not in this OpenTaxSolver copy)");
    // The US 1040, ticked by default, is not there: nothing is chosen until a form that is.
    expect(screen.getByText<HTMLButtonElement>("Choose folder and start").disabled).toBe(true);
    fireEvent.click(box("ca-540"));
    fireEvent.click(screen.getByText("Choose folder and start"));
    expect(store.newReturnInChosenFolder).toHaveBeenCalledWith(["ca-540"]);
  });

  it("Start from last year asks for the folders, then shows last year's changes of each form before writing", () => {
    const store = storeShowing({});
    const { unmount } = render(<ReturnView store={store as unknown as ReturnStore} />);
    fireEvent.click(screen.getByText("New return"));
    fireEvent.click(screen.getByText("Start from last year"));
    expect(store.startFromLastYearInChosenFolders).toHaveBeenCalledWith(["us-1040"]);
    unmount();

    const changes = [
      { key: "Status", lineIndex: 3, before: "", after: "Single", namesFile: false, description: "", carries: true },
      { key: "Form8960FileName:", lineIndex: 9, before: "", after: "/old/Form_8960_out.txt", namesFile: true, description: "", carries: false },
    ];
    const asking = storeShowing({ folder: "/r", rows, carry: { path: "/old/US_1040_2024.txt", source: "", target: "", changes, unplaced: [], lastYear: true } });
    render(<ReturnView store={asking as unknown as ReturnStore} editorBusy={true} />);
    expect(screen.getByText<HTMLButtonElement>("Compute all").disabled).toBe(true);
    expect(screen.getByRole("dialog").textContent).toContain("Bring these values from /old/US_1040_2024.txt?");
    fireEvent.click(screen.getByText("Bring 1 value"));
    expect(asking.answerCarry).toHaveBeenCalledWith(new Set([3]));
  });
});
