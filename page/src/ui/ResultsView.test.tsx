import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { ResultsView } from "./ResultsView";
import { EditorApp } from "./EditorApp";
import type { ResultRun } from "../store/editorState";
import { fakeHost } from "../testing/fakeHost";
import type { SolverRun } from "../platform/commands";
import { outputDescriptions } from "../model/results";
import { parseTemplate } from "../model/template";

afterEach(cleanup);

const OUTPUT =
  "US 1040 2025\nStatus = Single (1)\nL1a = 64000.00\nL9 = 153.00\nL11a = 64000.00  Adjusted Gross Income\nL24 = 5200.50\nL34 = 310.00  Amount you Overpaid!!!\nL35a = 310.00\n";
// The return the output came from: L9 is an answer there and a credit in the output.
const INPUT = "Title: US 1040\nStatus Single { Filing status }\nL1a 64000.00 ; { Wages, salaries, tips }\nL9 1 { Over 65? (answer: 0, 1, 2) }\nL24 ; { Total tax }\n";
const result = (changes: Partial<SolverRun> = {}): SolverRun => ({
  statusCode: 0,
  stdout: "",
  stderr: "",
  outputPath: "/w/US_1040_2025_out.txt",
  outputText: OUTPUT,
  ...changes,
});
const run = (changes: Partial<ResultRun> = {}): ResultRun => ({ formId: "us-1040", input: "", before: null, pdfPath: null, ...changes });
const texts = (container: ParentNode, selector: string) => [...container.querySelectorAll(selector)].map((e) => e.textContent);
const describeRow = outputDescriptions(parseTemplate(INPUT));
const tileTexts = (container: ParentNode) => [...container.querySelectorAll(".result-tiles > div")].map((tile) => texts(tile, "*"));

describe("results summary and table", () => {
  it("shows the summary figures of the form with their lines and words, then the rows with descriptions", () => {
    const { container } = render(<ResultsView result={result()} run={run()} describe={describeRow} />);
    // The whole overpayment is refunded: one figure.
    expect(tileTexts(container)).toEqual([
      ["Refund", "310.00", "L35a"],
      ["Total tax", "5,200.50", "L24"],
      ["Adjusted gross income", "64,000.00", "L11a", "Adjusted Gross Income"],
    ]);
    expect(texts(container, ".output-table th")).toEqual(["Key", "Description", "Value"]);
    expect([...container.querySelectorAll(".output-table tbody tr")].map((tr) => texts(tr, "td"))).toEqual([
      ["Status", "Filing status", "Single (1)"],
      ["L1a", "Wages, salaries, tips", "64000.00"],
      ["L9", "", "153.00"],
      ["L11a", "Adjusted Gross Income", "64000.00"],
      ["L24", "", "5200.50"],
      ["L34", "Amount you Overpaid!!!", "310.00"],
      ["L35a", "", "310.00"],
    ]);
    // The plain text stays in the page, folded under its summary.
    expect(container.querySelector("details summary")?.textContent).toBe("Show output text");
    expect(container.querySelector("details .output-panel")?.textContent).toBe(OUTPUT);
    expect(container.querySelector(".results-stale")).toBeNull();
  });

  it.each([
    [
      "an uncertain figure under its line and the output's words, not in bold",
      "ma-1",
      "L28 = 3780.00  Total Income Tax\n",
      [["Total Income Tax", "3,780.00", "L28", "Perhaps the total income tax; line 37 adds use tax and contributions"]],
      true,
    ],
    ["an uncertain figure without words under its line", "ma-1", "L28 = 3780.00\n", [["Line L28", "3,780.00", "L28", "Perhaps the total income tax; line 37 adds use tax and contributions"]], true],
    ["a schedule's figure with the line that takes it", "us-1040-sched-c", "L31 = 61000.00\n", [["Net profit or (loss)", "61,000.00", "L31", "Goes to Schedule 1 line 3 and Schedule SE line 2"]], false],
  ])("shows %s", (_name, formId, output, tiles, uncertain) => {
    const { container } = render(<ResultsView result={result({ outputText: output })} run={run({ formId })} />);
    expect(tileTexts(container)).toEqual(tiles);
    expect(container.querySelectorAll(".result-tiles strong")).toHaveLength(uncertain ? 0 : 1);
    expect(container.querySelectorAll(".result-tile--uncertain")).toHaveLength(uncertain ? 1 : 0);
  });

  it("shows no tiles when the output holds none of the form's lines", () => {
    const { container } = render(<ResultsView result={result()} run={run({ formId: "form-8606" })} />);
    expect(container.querySelector(".result-tiles")).toBeNull();
    expect(container.querySelectorAll(".output-table tbody tr")).toHaveLength(7);
  });

  it("filters rows by the search box", () => {
    const { container } = render(<ResultsView result={result()} run={run()} describe={describeRow} />);
    fireEvent.input(screen.getByLabelText("Search output"), { target: { value: "overpaid" } });
    expect(texts(container, ".output-table tbody td:first-child")).toEqual(["L34"]);
    fireEvent.input(screen.getByLabelText("Search output"), { target: { value: "64000" } });
    expect(texts(container, ".output-table tbody td:first-child")).toEqual(["L1a", "L11a"]);
  });

  it("compares with the previous run and marks the rows that changed", () => {
    const before = result({ outputText: "Status = Single (1)\nL1a = 60000.00\nL24 = 5200.50\n" });
    const { container } = render(<ResultsView result={result()} run={run({ before })} />);
    expect(texts(container, ".output-table th")).toEqual(["Key", "Description", "Before", "Value"]);
    const rows = [...container.querySelectorAll(".output-table tbody tr")];
    expect(rows.map((tr) => [texts(tr, "td")[0], texts(tr, "td")[2], tr.classList.contains("is-changed")])).toEqual([
      ["Status", "Single (1)", false],
      ["L1a", "60000.00", true],
      ["L9", "", true],
      ["L11a", "", true],
      ["L24", "5200.50", false],
      ["L34", "", true],
      ["L35a", "", true],
    ]);
  });

  it("marks results computed before the last edit", () => {
    const { container } = render(<ResultsView result={result()} run={run()} stale />);
    expect(container.querySelector(".results-stale")?.textContent).toBe("Computed before your last edit");
  });

  it.each([
    ["a copy of the output file", OUTPUT.replace(/\n/g, "\r\n"), ["Standard output repeats the output file."], []],
    ["its own text", "Stand-in calculator: 4 amount lines\n", [], ["Stand-in calculator: 4 amount lines\n"]],
  ])("shows standard output once when it is %s", (_name, stdout, notes, pres) => {
    const { container } = render(<ResultsView result={result({ stdout })} run={run()} />);
    expect(texts(container, ".console-output p")).toEqual(notes);
    expect(texts(container, ".console-output pre")).toEqual(pres);
  });
});

describe("a run that failed for the user", () => {
  it("sums up no figures of an output that holds an ERROR line, though the solver exited 0, and says why", () => {
    const error = "ERROR: Could not open f8949 spreadsheet file 'trades.csv' for reading.";
    const { container } = render(<ResultsView result={result({ stdout: `${error}\n`, outputText: `${error}\n${OUTPUT}` })} run={run()} />);
    expect(tileTexts(container)).toEqual([]);
    expect(texts(container, ".result-meta strong")[0]).toBe("Failed (exit 0)");
    expect(container.querySelector(".results-failed")?.textContent).toBe(`The solver reported an error, so its figures are wrong: ${error}`);
    // The output stays readable for finding the cause.
    expect(texts(container, ".output-table tbody td")).toContain("L35a");
  });
});

describe("the output beside the open file", () => {
  const saved = { path: "/r/US_1040_out.txt", text: OUTPUT, modified: Date.UTC(2026, 3, 1, 9, 30), formId: "us-1040", failure: "", stale: false };

  it("shows as the form's latest answer, with its time and figures, when no later run is held", () => {
    const { container } = render(<ResultsView result={null} saved={saved} />);
    expect(texts(container, ".result-meta strong")).toEqual(["Output file", "/r/US_1040_out.txt", new Date(saved.modified).toLocaleString()]);
    expect(tileTexts(container).map((tile) => tile[0])).toEqual(["Refund", "Total tax", "Adjusted gross income"]);
  });

  it("shows its form's failure, and no figures, when the last run failed", () => {
    const { container } = render(<ResultsView result={null} saved={{ ...saved, failure: "Failed: Bad float 'abc', reading L1a" }} />);
    expect(texts(container, ".result-meta strong")[0]).toBe("Failed");
    expect(container.querySelector(".results-failed")?.textContent).toBe("Failed: Bad float 'abc', reading L1a");
    expect(tileTexts(container)).toEqual([]);
  });
});

describe("PDF forms in the results", () => {
  it.each([
    ["a failed run", result({ statusCode: 1 }), run()],
    ["a run without an output file", result({ outputPath: null }), run()],
    ["a form without PDF data", result(), run({ formId: "az-140" })],
  ])("are not offered after %s", (_name, shown, shownRun) => {
    render(<ResultsView result={shown} run={shownRun} />);
    expect(screen.queryByText("Fill PDF forms")).toBeNull();
  });

  it("are filled on request, whole dollars when ticked, and opened in the viewer", () => {
    const onFillPdf = vi.fn();
    const onOpenInViewer = vi.fn();
    const { rerender } = render(<ResultsView result={result()} run={run()} onFillPdf={onFillPdf} onOpenInViewer={onOpenInViewer} />);
    expect(screen.queryByText("Open in viewer")).toBeNull();
    fireEvent.click(screen.getByText("Fill PDF forms"));
    fireEvent.click(screen.getByLabelText("Whole dollars"));
    fireEvent.click(screen.getByText("Fill PDF forms"));
    expect(onFillPdf.mock.calls).toEqual([[false], [true]]);
    rerender(<ResultsView result={result()} run={run({ pdfPath: "/w/US_1040_2025.pdf" })} busy onFillPdf={onFillPdf} onOpenInViewer={onOpenInViewer} />);
    expect((screen.getByText("Fill PDF forms") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByText("Open in viewer"));
    expect(onOpenInViewer).toHaveBeenCalledWith("/w/US_1040_2025.pdf");
  });

  describe("pages", () => {
    let observers: { callback: IntersectionObserverCallback; targets: Element[] }[];
    beforeEach(() => {
      observers = [];
      vi.stubGlobal(
        "IntersectionObserver",
        class {
          targets: Element[] = [];
          constructor(public callback: IntersectionObserverCallback) {
            observers.push(this);
          }
          observe(target: Element) {
            this.targets.push(target);
          }
          disconnect() {
            observers.splice(observers.indexOf(this), 1);
          }
        },
      );
    });
    afterEach(() => vi.unstubAllGlobals());

    /** Tells the observer of the page box that it came into view. */
    const comeIntoView = (index: number) =>
      act(() => {
        const box = document.querySelectorAll(".pdf-page")[index];
        const observer = observers.find((o) => o.targets.includes(box))!;
        observer.callback([{ isIntersecting: true, target: box } as unknown as IntersectionObserverEntry], observer as never);
      });

    it("are drawn only once they come near the view, each once", async () => {
      const host = fakeHost();
      render(<ResultsView result={result()} run={run({ pdfPath: "/w/a.pdf" })} reader={host.client} />);
      expect([host.next().command, host.next().args]).toEqual(["pdf_page_count", { path: "/w/a.pdf" }]);
      await act(() => host.next().answer({ pages: [{ width: 612, height: 792 }, { width: 612, height: 792 }, { width: 792, height: 612 }] }));
      const boxes = [...document.querySelectorAll<HTMLElement>(".pdf-page")];
      expect(boxes.map((box) => box.style.aspectRatio)).toEqual(["612 / 792", "612 / 792", "792 / 612"]);
      expect(host.pending()).toBe(0);

      await comeIntoView(1);
      expect(host.next().command).toBe("render_pdf_page");
      expect(host.next().args).toMatchObject({ path: "/w/a.pdf", page: 1 });
      await act(() => host.next().answer({ png: "iVBORw0KGgo=" }));
      expect(boxes[1].querySelector("img")?.getAttribute("src")).toBe("data:image/png;base64,iVBORw0KGgo=");
      expect(boxes[1].querySelector("img")?.getAttribute("alt")).toBe("Page 2");
      expect(boxes[0].querySelector("img")).toBeNull();
      // Drawn pages are no longer watched.
      expect(observers.some((o) => o.targets.includes(boxes[1]))).toBe(false);
      expect(host.pending()).toBe(0);
    });

    it("show the host's failure in place of the pages", async () => {
      const host = fakeHost();
      const { container } = render(<ResultsView result={result()} run={run({ pdfPath: "/w/a.pdf" })} reader={host.client} />);
      await act(() => host.next().fail("Could not open PDF /w/a.pdf: not a PDF"));
      expect(container.querySelector(".pdf-error")?.textContent).toBe("Could not open PDF /w/a.pdf: not a PDF");
    });
  });
});

describe("going to the field a failed run names", () => {
  beforeEach(() => localStorage.clear());

  it("switches to the fields view with that field focused, clearing a search that hides it", async () => {
    const host = fakeHost();
    const { container } = render(<EditorApp client={{ ...host.client, setUnsavedChanges: () => Promise.resolve({}) }} />);
    await act(() => host.next().answer({ content: "Title: US 1040\nL1a  ;  { Wages }\nL2  abc ;  { Interest }\n" }));
    fireEvent.click(screen.getByText("Fields"));
    fireEvent.input(screen.getByLabelText("Search fields"), { target: { value: "wages" } });
    fireEvent.click(screen.getByText("Compute tax"));
    await act(() => host.next().answer({ status_code: 1, stdout: "Bad float 'abc', reading L2\n", stderr: "", output_path: null, output_text: null }));
    expect(container.querySelector(".status-banner--error span")?.textContent).toBe("Solver exited with status 1. Bad float 'abc', reading L2");
    vi.useFakeTimers();
    try {
      fireEvent.click(screen.getByText("Go to field"));
      vi.runAllTimers();
    } finally {
      vi.useRealTimers();
    }
    expect(container.querySelector(".tab-list .is-active")?.textContent).toBe("Fields");
    expect((screen.getByLabelText("Search fields") as HTMLInputElement).value).toBe("");
    const control = screen.getByText("L2").closest(".tax-field")!.querySelector("input");
    expect(control?.value).toBe("abc");
    expect(document.activeElement).toBe(control);
  });
});

describe("describing the output of an earlier text", () => {
  beforeEach(() => localStorage.clear());

  it("describes the rows by the text the solver ran on, not by later edits", async () => {
    const host = fakeHost();
    const { container } = render(<EditorApp client={{ ...host.client, setUnsavedChanges: () => Promise.resolve({}) }} />);
    await act(() => host.next().answer({ content: "Title: US 1040\nL1a  100 ;  { Wages }\nL9  1  { Over 65? (answer: 0, 1, 2) }\n" }));
    fireEvent.click(screen.getByText("Compute tax"));
    await act(() =>
      host.next().answer({ status_code: 0, stdout: "", stderr: "", output_path: "/w/US_1040_2025_out.txt", output_text: "L1a = 100.00\nL9 = 153.00\n" }),
    );
    const described = () => [...container.querySelectorAll(".output-table tbody tr")].map((tr) => texts(tr, "td").slice(0, 2));
    expect(described()).toEqual([["L1a", "Wages"], ["L9", ""]]);

    fireEvent.click(screen.getByText("Fields"));
    fireEvent.input(screen.getByText("L1a").closest(".tax-field")!.querySelector("input")!, { target: { value: "250" } });
    fireEvent.click(screen.getByText("Results"));
    expect(container.querySelector(".results-stale")).not.toBeNull();
    expect(described()).toEqual([["L1a", "Wages"], ["L9", ""]]);
  });
});
