import { formCatalogue } from "../model/catalogue";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { FolderField, StandInNote } from "./FolderField";
import { ResultsView } from "./ResultsView";
import { FieldsView } from "./FieldsView";
import { OutputFiles, type OutputFilesContext } from "./OutputFilePicker";
import { EditorApp } from "./EditorApp";
import { typeRaw } from "../testing/rawEditor";
import { fakeHost } from "../testing/fakeHost";
import { parseTemplate } from "../model/template";
import type { FolderCheckState } from "../store/editorState";

afterEach(cleanup);

function folderField(props: { otsRoot?: string; folderCheck?: FolderCheckState | null; foundFolders?: string[] } = {}) {
  const handlers = { onChange: vi.fn(), onSettle: vi.fn(), onUseFolder: vi.fn(), onChoose: vi.fn() };
  const view = render(
    <aside class="sidebar">
      <FolderField otsRoot="/ots" folderCheck={null} {...handlers} {...props} />
      <StandInNote otsRoot="/ots" foundFolders={[]} {...handlers} {...props} />
    </aside>,
  );
  return { ...view, ...handlers, input: view.container.querySelector(".sidebar > label input") as HTMLInputElement };
}

const texts = (container: ParentNode, selector: string) => [...container.querySelectorAll(selector)].map((e) => e.textContent);

describe("FolderField", () => {
  const facts = { path: "/ots", hasTemplates: true, hasBin: false, formsReady: 0 };
  it.each([
    ["the check of the folder in the field", "/ots", { otsRoot: "/ots", facts, failure: "" }, ["tax_form_files/ ✓, bin/ missing: 0 of 25 forms ready", "No bin/ in /ots, so there are no solvers to compute with."]],
    [
      "the bundled copy left behind by a moved program, with where it was looked for",
      "__bundled__",
      { otsRoot: "__bundled__", facts: { ...facts, path: "/opt/v/vendor/ots" }, failure: "" },
      [
        "tax_form_files/ ✓, bin/ missing: 0 of 25 forms ready",
        "Velltax looked for its bundled copy in /opt/v/vendor/ots and found no bin/ there; the program may have been moved away from the files it came with.",
      ],
    ],
    [
      "the forms not ready, named",
      "/ots",
      { otsRoot: "/ots", facts: { ...facts, hasBin: true, formsReady: 24 }, failure: "", missingForms: ["Form 2210"] },
      [
        "tax_form_files/ ✓, bin/ ✓: 24 of 25 forms ready",
        "Not ready here: Form 2210 (each needs its template in tax_form_files/ and its solver in bin/).",
      ],
    ],
    ["a check that failed", "/ots", { otsRoot: "/ots", facts: null, failure: "OpenTaxSolver folder does not exist: /ots" }, ["There is no folder /ots: choose your OpenTaxSolver folder again. (OpenTaxSolver folder does not exist: /ots)"]],
    ["a check under way", "/ots", { otsRoot: "/ots", facts: null, failure: "" }, ["Checking the folder…"]],
    ["nothing for a folder typed since", "/ots", { otsRoot: "/ot", facts, failure: "" }, []],
  ])("shows %s under the field", (_name, otsRoot, folderCheck, lines) => {
    const { container } = folderField({ otsRoot, folderCheck });
    expect(texts(container, ".folder-check p")).toEqual(lines);
  });

  it("names the bundled copy in words, takes a path typed over them, and keeps what is typed until the box is left", () => {
    const { input, onChange, rerender } = folderField({ otsRoot: "__bundled__" });
    expect(input.value).toBe("Bundled stand-in");
    fireEvent.focus(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, input.value.length]);
    fireEvent.input(input, { target: { value: "Bundled stand-in" } });
    expect(onChange).toHaveBeenLastCalledWith("__bundled__");
    fireEvent.input(input, { target: { value: " __bundled__ " } });
    expect(onChange).toHaveBeenLastCalledWith(" __bundled__ ");
    const redraw = (otsRoot: string) =>
      rerender(
        <aside class="sidebar">
          <FolderField otsRoot={otsRoot} folderCheck={null} onChange={onChange} onSettle={vi.fn()} onChoose={vi.fn()} />
        </aside>,
      );
    redraw(" __bundled__ ");
    expect(input.value).toBe(" __bundled__ ");
    fireEvent.blur(input);
    expect(input.value).toBe("Bundled stand-in");
    redraw("/home/u/OpenTaxSolver2025");
    expect(input.value).toBe("/home/u/OpenTaxSolver2025");
  });

  it("settles on Enter (checking again) and on leaving the field", () => {
    const { input, onSettle, onChange } = folderField();
    fireEvent.input(input, { target: { value: "/ots2" } });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.blur(input);
    expect(onChange).toHaveBeenCalledWith("/ots2");
    expect(onSettle.mock.calls).toEqual([[true], [false]]);
  });

  it("says what the stand-in is while it is in use, and offers the copies found", () => {
    const { container, onUseFolder, onChoose } = folderField({ otsRoot: "__bundled__", foundFolders: ["/home/u/OpenTaxSolver2025_23"] });
    expect(texts(container, ".stand-in-note p, .stand-in-note button")).toEqual([
      "The bundled copy is a stand-in: it totals the amounts you enter and computes no tax.",
      "Use the OpenTaxSolver 2025 found in /home/u/OpenTaxSolver2025_23",
      "Choose your OpenTaxSolver folder",
    ]);
    fireEvent.click(screen.getByText("Choose your OpenTaxSolver folder"));
    expect(onChoose).toHaveBeenCalled();
    fireEvent.click(screen.getByText("Use the OpenTaxSolver 2025 found in /home/u/OpenTaxSolver2025_23"));
    expect(onUseFolder).toHaveBeenCalledWith("/home/u/OpenTaxSolver2025_23");
  });

  it("says nothing of the stand-in while a folder of the user's is set", () => {
    expect(folderField({ foundFolders: ["/x"] }).container.querySelector(".stand-in-note")).toBeNull();
  });
});

describe("ResultsView of a stand-in run", () => {
  const result = { statusCode: 0, stdout: "", stderr: "", outputPath: "/w/a_out.txt", outputText: "L1 = 5\n" };
  it.each([
    [true, ["Stand-in totals: no tax was computed"]],
    [false, []],
  ])("stand-in %s", (standIn, lines) => {
    const { container } = render(<ResultsView result={result} standIn={standIn} />);
    expect(texts(container, ".stand-in-result")).toEqual(lines);
    // First, above the status and the output.
    expect(container.querySelector(".results-grid")!.firstElementChild?.className).toBe(
      standIn ? "stand-in-result" : "result-meta",
    );
  });
});

describe("the output file picker", () => {
  const TEXT = "Federal_Output_File   { File-name of the federal return output file. }\nL1 ;  { Wages }\n";
  function fields(context: OutputFilesContext) {
    const onFieldChange = vi.fn();
    const view = render(
      <OutputFiles.Provider value={context}>
        <FieldsView
          text={TEXT}
          fields={parseTemplate(TEXT)}
          searchText=""
          onSearchChange={() => {}}
          onFieldChange={onFieldChange}
          onEntriesChange={vi.fn()}
        />
      </OutputFiles.Provider>,
    );
    return { ...view, onFieldChange };
  }

  it("offers the folder's output files on the line naming one, the federal return's first, and names each by its full path", () => {
    const list = vi.fn();
    const { container, onFieldChange } = fields({
      filePath: "/t/CA_540_2025.txt",
      files: { folder: "/t", names: ["CA_540_2025_out.txt", "US_1040_2025_out.txt"], failure: "" },
      list,
    });
    expect(container.querySelectorAll(".output-picker")).toHaveLength(1);
    expect(texts(container, ".output-picker option")).toEqual([
      "Pick an output file of this folder",
      "US_1040_2025_out.txt (federal return)",
      "CA_540_2025_out.txt",
    ]);
    fireEvent.click(screen.getByText("Use US_1040_2025_out.txt"));
    fireEvent.change(container.querySelector(".output-picker select")!, { target: { value: "CA_540_2025_out.txt" } });
    expect(onFieldChange.mock.calls.map(([field, value]) => [field.key, value])).toEqual([
      ["Federal_Output_File", "/t/US_1040_2025_out.txt"],
      ["Federal_Output_File", "/t/CA_540_2025_out.txt"],
    ]);
    expect(list).not.toHaveBeenCalled();
  });

  it("asks for the list of the return's folder, and says to save a return that has no file", () => {
    const list = vi.fn();
    fields({ filePath: "/t/CA.txt", files: null, list });
    expect(list).toHaveBeenCalledWith("/t");
    cleanup();
    const { container } = fields({ filePath: "", files: null, list });
    expect(texts(container, ".output-picker__hint")).toEqual(["Save the return to pick an output file from its folder."]);
  });
});

describe("in the editor", () => {
  beforeEach(() => localStorage.clear());

  it("checks the folder and looks for OpenTaxSolver folders after the first frame, and offers what it finds", async () => {
    const host = fakeHost();
    const { container } = render(<EditorApp client={{ ...host.client, setUnsavedChanges: () => Promise.resolve({}) }} />);
    await act(() => host.next().answer({ content: "Title: T\nL1 ;\n" }));
    expect(host.pending()).toBe(0);
    await act(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    expect(host.requests.slice(1).map((r) => r.command)).toEqual(["check_ots_folder", "find_ots_folders"]);
    await act(() => host.next().answer({ path: "/b", has_templates: true, has_bin: true, forms_ready: 25 }));
    expect(container.querySelector(".folder-check")?.textContent).toBe("tax_form_files/ ✓, bin/ ✓: 25 of 25 forms ready");
    await act(() => host.next().answer({ paths: ["/home/u/OpenTaxSolver2025_23"] }));
    fireEvent.click(screen.getByText("Use the OpenTaxSolver 2025 found in /home/u/OpenTaxSolver2025_23"));
    await act(() => Promise.resolve());
    expect([host.next().command, host.next().args.otsRoot]).toEqual(["check_ots_folder", "/home/u/OpenTaxSolver2025_23"]);
    expect((container.querySelector(".sidebar > label input") as HTMLInputElement).value).toBe("/home/u/OpenTaxSolver2025_23");
    expect(container.querySelector(".stand-in-note")).toBeNull();
  });

  it("greys in the form list the forms the copy lacks, with the reason, and keeps the others", async () => {
    const host = fakeHost();
    const { container } = render(<EditorApp client={{ ...host.client, setUnsavedChanges: () => Promise.resolve({}) }} />);
    await act(() => host.next().answer({ content: "Title: T\nL1 ;\n" }));
    await act(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    const ready = formCatalogue.map((form) => form.id !== "mi-1040" && form.id !== "us-1040-sched-1a");
    await act(() => host.next().answer({ path: "/b", has_templates: true, has_bin: true, forms_ready: 23, ready }));
    const options = [...container.querySelectorAll<HTMLOptionElement>(".sidebar select option")];
    expect(options.filter((option) => option.disabled).map((option) => [option.value, option.textContent])).toEqual([
      ["us-1040-sched-1a", "Schedule 1-A — not in this OpenTaxSolver copy"],
      ["mi-1040", "Michigan 1040 — not in this OpenTaxSolver copy"],
    ]);
    expect(options.filter((option) => !option.disabled)).toHaveLength(formCatalogue.length - 2);
  });

  it("asks in the page before computing a return of another form", async () => {
    const host = fakeHost();
    const client = {
      ...host.client,
      findOtsFolders: () => Promise.resolve({ paths: [] }),
      checkOtsFolder: () => Promise.resolve({ path: "", hasTemplates: true, hasBin: true, formsReady: 25 }),
      setUnsavedChanges: () => Promise.resolve({}),
    };
    const { container } = render(<EditorApp client={client} />);
    await act(() => host.next().answer({ content: "Title: US Federal 1040 Tax Form - 2025\nL1 ;\n" }));
    fireEvent.click(screen.getByText("Raw"));
    await typeRaw("Title: CA State Tax Form 540 - 2025\nL1 ;\n");
    fireEvent.click(screen.getByText("Compute tax"));
    expect(screen.getByRole("alertdialog").textContent).toContain("This return's Title: line is that of California 540, not US 1040.");
    // Running anyway takes a choice that names the solver; the safe one has the focus.
    expect(screen.getByRole("button", { name: "Run the US 1040 solver anyway" })).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Cancel");
    await act(() => void fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(host.pending()).toBe(0);
  });
});
