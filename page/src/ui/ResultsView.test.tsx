import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { ResultsView } from "./ResultsView";
import { EditorApp } from "./EditorApp";
import type { ResultRun } from "./editorStore";
import { fakeHost } from "../testing/fakeHost";
import type { SolverRunResponse } from "../platform/commands";

afterEach(cleanup);

const OUTPUT = "US 1040 2025\nStatus = Single (1)\nL1a = 64000.00\nL11 = 64000.00\nL24 = 5200.50\nL34 = 310.00\n";
const result = (changes: Partial<SolverRunResponse> = {}): SolverRunResponse => ({
  status_code: 0,
  stdout: "",
  stderr: "",
  output_path: "/w/US_1040_2025_out.txt",
  output_text: OUTPUT,
  ...changes,
});
const run = (changes: Partial<ResultRun> = {}): ResultRun => ({ formId: "us-1040", input: "", before: null, pdfPath: null, ...changes });
const texts = (container: ParentNode, selector: string) => [...container.querySelectorAll(selector)].map((e) => e.textContent);
const describeKey = (key: string) => ({ L1a: "Wages, salaries, tips", L24: "Total tax" })[key] ?? "";

describe("results summary and table", () => {
  it("shows the headline figures of the form with their lines, then the rows with descriptions", () => {
    const { container } = render(<ResultsView result={result()} run={run()} describe={describeKey} />);
    expect(texts(container, ".result-tiles span")).toEqual(["Refund", "Total tax", "Adjusted gross income"]);
    expect(texts(container, ".result-tiles strong")).toEqual(["310.00", "5,200.50", "64,000.00"]);
    expect(texts(container, ".result-tiles small")).toEqual(["L34", "L24", "L11"]);
    expect(texts(container, ".output-table th")).toEqual(["Key", "Description", "Value"]);
    expect([...container.querySelectorAll(".output-table tbody tr")].map((tr) => texts(tr, "td"))).toEqual([
      ["Status", "", "Single (1)"],
      ["L1a", "Wages, salaries, tips", "64000.00"],
      ["L11", "", "64000.00"],
      ["L24", "Total tax", "5200.50"],
      ["L34", "", "310.00"],
    ]);
    // The plain text stays in the page, folded under its summary.
    expect(container.querySelector("details summary")?.textContent).toBe("Show output text");
    expect(container.querySelector("details .output-panel")?.textContent).toBe(OUTPUT);
    expect(container.querySelector(".results-stale")).toBeNull();
  });

  it("shows no tiles for a form without a table", () => {
    const { container } = render(<ResultsView result={result()} run={run({ formId: "form-8606" })} />);
    expect(container.querySelector(".result-tiles")).toBeNull();
    expect(container.querySelectorAll(".output-table tbody tr")).toHaveLength(5);
  });

  it("filters rows by the search box", () => {
    const { container } = render(<ResultsView result={result()} run={run()} describe={describeKey} />);
    fireEvent.input(screen.getByLabelText("Search output"), { target: { value: "total" } });
    expect(texts(container, ".output-table tbody td:first-child")).toEqual(["L24"]);
    fireEvent.input(screen.getByLabelText("Search output"), { target: { value: "64000" } });
    expect(texts(container, ".output-table tbody td:first-child")).toEqual(["L1a", "L11"]);
  });

  it("compares with the previous run and marks the rows that changed", () => {
    const before = result({ output_text: "Status = Single (1)\nL1a = 60000.00\nL24 = 5200.50\n" });
    const { container } = render(<ResultsView result={result()} run={run({ before })} />);
    expect(texts(container, ".output-table th")).toEqual(["Key", "Description", "Before", "Value"]);
    const rows = [...container.querySelectorAll(".output-table tbody tr")];
    expect(rows.map((tr) => [texts(tr, "td")[0], texts(tr, "td")[2], tr.classList.contains("is-changed")])).toEqual([
      ["Status", "Single (1)", false],
      ["L1a", "60000.00", true],
      ["L11", "", true],
      ["L24", "5200.50", false],
      ["L34", "", true],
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

describe("PDF forms in the results", () => {
  it.each([
    ["a failed run", result({ status_code: 1 }), run()],
    ["a run without an output file", result({ output_path: null }), run()],
    ["a form without PDF data", result(), run({ formId: "form-2441" })],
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
    await act(() => host.next().answer(result({ status_code: 1, output_text: null, output_path: null, stdout: "Bad float 'abc', reading L2\n" })));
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
