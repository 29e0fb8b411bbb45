import { describe, expect, it } from "vitest";
import type { EditorState } from "../store/editorState";
import { faultyField, latestSavedOutput, resultsStale } from "./resultState";
import { findForm } from "../model/catalogue";
import type { ReturnRow } from "../store/returnState";
import { editorStoreOn } from "../testing/editorStore";
import { parseTemplate } from "../model/template";
import { CommandFailure } from "../platform/invoke";

const TEMPLATE = "Title: US 1040\nL1a  ;  { Wages }\nL2  ;  { Interest }\nYourName:\n";
const run = (output_text: string, status_code: number | null = 0, stdout = "") => ({
  status_code,
  stdout,
  stderr: "",
  output_path: "/run/velltax/US_1040_2025_out.txt",
  output_text,
});

function setUp(changes: Partial<EditorState> = {}) {
  // The text counts as saved, so choosing a form asks nothing.
  const { host, store, state } = editorStoreOn({ templateText: TEMPLATE, savedText: TEMPLATE, ...changes }, { now: Date.now });
  /** Runs "Compute tax" and answers it with the given response. */
  const compute = async (answer: unknown) => {
    const done = store.computeTax();
    await host.next().answer(answer);
    await done;
  };
  return { host, store, state, compute };
}

describe("out of date results", () => {
  it("are marked after an edit until the next run, and at once for edits made while the solver ran", async () => {
    const { host, store, state, compute } = setUp();
    expect(resultsStale(state())).toBe(false);
    await compute(run("L1a = 0\n"));
    expect(resultsStale(state())).toBe(false);
    store.editField(parseTemplate(state().templateText)[1], "100");
    expect(resultsStale(state())).toBe(true);
    await compute(run("L1a = 100\n"));
    expect(resultsStale(state())).toBe(false);

    const running = store.computeTax();
    store.setTemplateText(`${TEMPLATE}L3 ;\n`);
    await host.next().answer(run("L1a = 100\n"));
    await running;
    expect(resultsStale(state())).toBe(true);
  });

  it("stay unmarked when a run fails to start and no result was shown", async () => {
    const { host, store, state } = setUp();
    const done = store.computeTax();
    await host.next().fail("Solver binary does not exist: /x");
    await done;
    store.setTemplateText("L1a 5 ;\n");
    expect(resultsStale(state())).toBe(false);
  });
});

describe("comparison with the previous run", () => {
  it("keeps the last successful run of each form and compares a new run of the same form with it", async () => {
    const { state, compute } = setUp();
    await compute(run("L1a = 1\n"));
    expect(state().resultRun?.before).toBeNull();
    const first = state().result;

    await compute(run("L1a = 2\n", 1, "Bad float 'x', reading L2\n"));
    expect(state().resultRun).toMatchObject({ formId: "us-1040", before: null });

    await compute(run("L1a = 3\n"));
    expect(state().resultRun?.before).toBe(first);
  });

  it("does not compare runs of different forms", async () => {
    const { host, store, state, compute } = setUp();
    await compute(run("L1a = 1\n"));
    const federal = state().result;
    const selecting = store.selectForm("ca-540");
    await host.next().answer({ content: "L13 ;\n" });
    await selecting;
    await compute(run("L13 = 5\n"));
    expect(state().resultRun).toMatchObject({ formId: "ca-540", before: null });
    const selectingBack = store.selectForm("us-1040");
    await host.next().answer({ content: TEMPLATE });
    await selectingBack;
    await compute(run("L1a = 9\n"));
    expect(state().resultRun?.before).toBe(federal);
  });
});

describe("a failed run", () => {
  const fields = parseTemplate(TEMPLATE);

  it.each([
    ["names the key it read", "Bad float 'abc', reading L2\n", "Solver exited with status 1. Bad float 'abc', reading L2", "L2"],
    ["names a key found out of place", "ERROR1: Found 'L2' when expecting 'L1b'\n", "Solver exited with status 1. ERROR1: Found 'L2' when expecting 'L1b'", "L2"],
    ["names a missing key after one that is not in the text", "ERROR1: Found 'L9' when expecting 'L1a'\n", "Solver exited with status 1. ERROR1: Found 'L9' when expecting 'L1a'", "L1a"],
    ["names a text key without its colon", "Error reading 'YourName'\n", "Solver exited with status 1. Error reading 'YourName'", "YourName:"],
    ["names no key", "Warning: Looks like wrong Program for this Form-file\n", "The solver says this file is not of its form, so its figures are wrong. Wrong solver for this file.", undefined],
    ["gives no reason", "L1a = 0\n", "Solver exited with status 1.", undefined],
    ["exits 0 with an ERROR line", "ERROR: Bad float 'abc', reading L2\n", "The solver reported an error, so its figures are wrong: ERROR: Bad float 'abc', reading L2", "L2", 0],
  ])("that %s shows its reason and leads to that field", async (_name, stdout, error, key, status = 1) => {
    const { state, compute } = setUp();
    await compute(run("", status, stdout));
    expect(state().error).toBe(error);
    expect(faultyField(state(), fields)?.key).toBe(key);
  });

  it("leads nowhere once the banner shows another outcome", async () => {
    const { host, store, state, compute } = setUp({ savePath: "a.txt" });
    await compute(run("", 1, "Bad float 'abc', reading L2\n"));
    const saving = store.saveFile();
    // The save first looks at what the file holds; there is none yet.
    await host.next().fail(new CommandFailure("Could not read file a.txt: No such file or directory (os error 2)", "not_found"));
    await host.next().fail("Could not write file a.txt: Permission denied");
    await saving;
    expect(faultyField(state(), fields)).toBeUndefined();
  });
});

describe("PDF forms", () => {
  it("fill from the shown run's output with the form's data name and keep the PDF with that run", async () => {
    const { host, store, state, compute } = setUp({ otsRoot: "~/OpenTaxSolver2025" });
    await compute(run("L1a = 1\n"));
    const filling = store.fillPdfForms(true);
    expect(state().busyState).toBe("running");
    expect([host.next().command, host.next().args]).toEqual([
      "fill_pdf_forms",
      { otsRoot: "~/OpenTaxSolver2025", formDataName: "f1040", outputPath: "/run/velltax/US_1040_2025_out.txt", wholeDollars: true },
    ]);
    await host.next().answer({ pdf_path: "/run/velltax/US_1040_2025.pdf", stdout: "", stderr: "" });
    await filling;
    expect(state()).toMatchObject({ busyState: "idle", error: "", resultRun: { pdfPath: "/run/velltax/US_1040_2025.pdf" } });

    // A new run shows no PDF of the old output.
    await compute(run("L1a = 2\n"));
    expect(state().resultRun?.pdfPath).toBeNull();
  });

  it("show the filler's failure and open no PDF", async () => {
    const { host, store, state, compute } = setUp();
    await compute(run("L1a = 1\n"));
    const filling = store.fillPdfForms(false);
    await host.next().fail("PDF filler exited with status 1: cannot open f1040_pdf.dat");
    await filling;
    expect(state()).toMatchObject({ error: "PDF filler exited with status 1: cannot open f1040_pdf.dat", resultRun: { pdfPath: null } });
  });

  it("open in the viewer, showing a refusal in the error banner", async () => {
    const { host, store, state } = setUp({ notice: "Solver completed." });
    const opening = store.openInViewer("/w/a.pdf");
    expect([host.next().command, host.next().args]).toEqual(["open_in_viewer", { path: "/w/a.pdf" }]);
    await host.next().fail("Only PDF files can be opened in a viewer.");
    await opening;
    expect(state()).toMatchObject({ error: "Only PDF files can be opened in a viewer.", notice: "" });
  });
});

describe("the open form's latest answer", () => {
  const row = (changes: Partial<ReturnRow> = {}): ReturnRow => ({
    name: "US_1040.txt",
    path: "/r/US_1040.txt",
    form: findForm("us-1040"),
    status: { kind: "computed" },
    figures: [],
    output: { path: "/r/US_1040_out.txt", text: "L35a = 10.00\n", modified: 2000 },
    ...changes,
  });
  const held = (outputText: string | null) => ({ statusCode: 0, stdout: "", stderr: "", outputPath: "/r/US_1040_out.txt", outputText });

  it.each([
    ["the output beside the file when the editor holds no run (a load, a restart)", [row()], null, 0, "L35a = 10.00\n"],
    ["the output beside the file when it was computed again since the editor's run", [row()], held("L35a = 5.00\n"), 1000, "L35a = 10.00\n"],
    ["the editor's run when it is the later one", [row()], held("L35a = 5.00\n"), 3000, null],
    ["the editor's run when it left the output beside the file", [row()], held("L35a = 10.00\n"), 1000, null],
    ["the editor's failed run that left no output, as the later one", [row()], held(null), 3000, null],
    ["nothing of another form's file", [row({ path: "/r/CA_540.txt" })], null, 0, null],
    ["nothing where there is no output", [row({ output: null })], null, 0, null],
  ] as const)("is %s", (_name, rows, result, at, text) => {
    expect(latestSavedOutput(rows, "/r/US_1040.txt", "us-1040", result, at)?.text ?? null).toBe(text);
  });

  it("carries the form's failure, so that no figure of it is shown", () => {
    const failed = row({ status: { kind: "failed", reason: "Bad float 'x', reading L1a" } });
    expect(latestSavedOutput([failed], "/r/US_1040.txt", "us-1040", null, 0)?.failure).toBe("Failed: Bad float 'x', reading L1a");
  });
});
