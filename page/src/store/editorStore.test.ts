import { describe, expect, it } from "vitest";
import { EditorStore, initialEditorState, type EditorState } from "./editorStore";
import { findForm } from "../model/catalogue";
import { fakeHost } from "../testing/fakeHost";
import { editorStoreOn } from "../testing/editorStore";
import { parseTemplate } from "../model/template";
import { wizardSteps } from "../model/wizard";
import type { Answer } from "../model/progress";
import { CommandFailure } from "../platform/invoke";

const TEMPLATE = "Title:  Sample\n{ --- Income --- }\nL1  ;  { Wages }\nL2  7  ;  { Interest }\n";
// Lets every continuation run, as a user's next click would.
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
// The host's record, and the page's own once through the command wrapper.
const solved = { status_code: 0, stdout: "ok\n", stderr: "", output_path: "/tmp/w/a_out.txt", output_text: "Tax 0\n" };
const solvedRun = { statusCode: 0, stdout: "ok\n", stderr: "", outputPath: "/tmp/w/a_out.txt", outputText: "Tax 0\n" };

// A text given without a saved text stands for one loaded and not edited since.
const setUp = (changes: Partial<EditorState> = {}, now = () => 0) => editorStoreOn(changes, { now });

describe("initial state", () => {
  it.each([
    [{}, "__bundled__", "us-1040", "US_1040_2025.txt"],
    [{ otsRoot: "" }, "__bundled__", "us-1040", "US_1040_2025.txt"],
    [{ otsRoot: "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM" }, "__bundled__", "us-1040", "US_1040_2025.txt"],
    [{ otsRoot: "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM/" }, "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM/", "us-1040", "US_1040_2025.txt"],
    [{ otsRoot: " /opt/ots ", selectedFormId: "ma-1" }, " /opt/ots ", "ma-1", "MA_1_2025.txt"],
    [{ selectedFormId: "US-1040" }, "__bundled__", "us-1040", "US_1040_2025.txt"],
    [{ selectedFormId: "form-8606" }, "__bundled__", "form-8606", "Form_8606_2025.txt"],
  ])("from %j", (stored, otsRoot, selectedFormId, inputFileName) => {
    expect(initialEditorState(stored, new Map())).toMatchObject({ otsRoot, selectedFormId, inputFileName });
  });

  it("takes the stored paths and answers, and starts on the wizard with nothing loaded", () => {
    const answers = new Map([["taxYear", "2025"]]);
    expect(initialEditorState({ loadPath: "in.txt", savePath: " out.txt" }, answers)).toEqual({
      otsRoot: "__bundled__", selectedFormId: "us-1040", templateText: "", activeTab: "wizard", activeStepIndex: 0,
      answers, searchText: "", inputFileName: "US_1040_2025.txt", loadPath: "in.txt", savePath: " out.txt",
      busyState: "idle", error: "", errorCode: "", notice: "", result: null,
      filePath: "", savedText: "", fileStamp: null, formFiles: new Map(), question: null, resultRun: null,
      folderCheck: null, foundFolders: [], resultFromStandIn: false, outputFiles: null, linkChecks: null,
      carryQuestion: null,
    });
  });
});

// Each command action from a page that shows an old outcome, with nothing unsaved.
const before: Partial<EditorState> = {
  otsRoot: " /opt/ots", selectedFormId: "form-8606", templateText: TEMPLATE, inputFileName: "mine.txt",
  loadPath: "in.txt", savePath: "out.txt", activeTab: "raw", error: "old error", notice: "old notice",
  result: { ...solvedRun, statusCode: 2 }, filePath: "out.txt",
};

const noFileThere = (host: ReturnType<typeof fakeHost>) =>
  host.next().fail(new CommandFailure("Could not read file out.txt: No such file or directory (os error 2)", "not_found"));

const actions = [
  {
    name: "loadTemplate",
    run: (s: EditorStore) => s.loadTemplate(),
    busy: "loading",
    atStart: {},
    request: ["read_template", { otsRoot: " /opt/ots", templatePath: "tax_form_files/Form_8606/Form_8606_template.txt", titlePhrase: "Form 8606 for tax-year 2025" }],
    answer: { content: "L1 ;\n" },
    success: {
      templateText: "L1 ;\n", savedText: "L1 ;\n", filePath: "", savePath: "", inputFileName: "Form_8606_2025.txt",
      result: null, notice: "Loaded Form 8606 template.", activeTab: "raw",
    },
  },
  {
    name: "loadFile",
    run: (s: EditorStore) => s.loadFile(),
    busy: "loading",
    atStart: {},
    request: ["read_text_file", { path: "in.txt" }],
    answer: { content: "" },
    success: {
      templateText: "", savedText: "", filePath: "in.txt", savePath: "in.txt", formFiles: new Map([["form-8606", "in.txt"]]),
      result: null, activeTab: "fields", inputFileName: "mine.txt", selectedFormId: "form-8606",
      notice: "Loaded in.txt. It has no Title: line, so the form stays Form 8606.",
    },
  },
  {
    name: "saveFile",
    run: (s: EditorStore) => s.saveFile(),
    busy: "saving",
    atStart: {},
    // First it looks whether the file there holds another form.
    prelude: noFileThere,
    request: ["write_text_file", { path: "out.txt", content: TEMPLATE }],
    answer: { path: "/home/u/out.txt" },
    // The load path follows the file now open.
    success: { notice: "Saved /home/u/out.txt.", formFiles: new Map([["form-8606", "out.txt"]]), loadPath: "out.txt" },
  },
  {
    name: "computeTax",
    run: (s: EditorStore) => s.computeTax(),
    busy: "running",
    atStart: { activeTab: "results" },
    // The text belongs to a file: the host saves it there and runs the solver beside it.
    request: ["run_solver_on_file", { otsRoot: " /opt/ots", solverName: "taxsolve_f8606", path: "out.txt", content: TEMPLATE }],
    answer: solved,
    success: {
      result: solvedRun,
      resultRun: { formId: "form-8606", input: TEMPLATE, before: null, pdfPath: null },
      resultFromStandIn: false,
      savedText: TEMPLATE,
      notice: "Solver completed.",
    },
  },
] as const;

describe.each(actions)("$name", ({ run, busy, atStart, request, answer, success, ...rest }) => {
  const prelude = "prelude" in rest ? rest.prelude : async () => {};
  it("is busy with banners cleared until the answer, then applies its changes and returns to idle", async () => {
    const { host, store, state } = setUp(before);
    const start = state();
    const done = run(store);
    expect(state()).toEqual({ ...start, ...atStart, busyState: busy, error: "", notice: "" });
    await prelude(host);
    expect([host.next().command, host.next().args]).toEqual(request);
    await host.next().answer(answer);
    await done;
    const cleared = { error: "", notice: "" };
    expect(state()).toEqual({ ...start, ...atStart, ...cleared, ...success, busyState: "idle" });
  });

  it("on failure shows the host's text and changes nothing else", async () => {
    const { host, store, state } = setUp(before);
    const start = state();
    const done = run(store);
    await prelude(host);
    await host.next().fail(new CommandFailure("Could not read file in.txt: No such file or directory (os error 2)", "not_found"));
    await done;
    expect(state()).toEqual({
      ...start, ...atStart, busyState: "idle", notice: "",
      error: "Could not read file in.txt: No such file or directory (os error 2)", errorCode: "not_found",
    });
  });

  it("fails with the checker's message on an answer of the wrong shape", async () => {
    const { host, store, state } = setUp(before);
    const done = run(store);
    await prelude(host);
    await host.next().answer({ ...answer, extra: null });
    await done;
    expect(state().error).toBe("At path: extra -- Expected a value of type `never`, but received: `null`");
    expect(state().busyState).toBe("idle");
  });
});

describe("command outcomes", () => {
  it("reports a template answer without content", async () => {
    const { host, store, state } = setUp();
    const done = store.loadTemplate();
    await host.next().answer({});
    await done;
    expect(state()).toMatchObject({ error: "At path: content -- Expected a string, but received: undefined", templateText: "" });
  });

  it.each([
    [0, "Solver completed.", ""],
    [3, "", "Solver exited with status 3."],
    [null, "", "Solver exited with status unknown."],
    [-1, "", "Solver exited with status -1."],
  ])("a solver run with status %s shows its result with notice %j and error %j", async (status_code, notice, error) => {
    const { host, store, state } = setUp({ templateText: TEMPLATE });
    const done = store.computeTax();
    await host.next().answer({ ...solved, status_code });
    await done;
    expect(state()).toMatchObject({ result: { ...solvedRun, statusCode: status_code }, notice, error, busyState: "idle", activeTab: "results" });
  });

  it("stopSolver sends stop_solver outside the command frame; the run's own failure then shows", async () => {
    const { host, store, state } = setUp({ templateText: TEMPLATE, result: solvedRun });
    const run = store.computeTax();
    const stop = store.stopSolver();
    expect(host.requests.map((r) => r.command)).toEqual(["run_solver", "stop_solver"]);
    expect(host.requests[1].args).toEqual({});
    await host.requests[1].answer({ stopped: true });
    await stop;
    expect(state()).toMatchObject({ busyState: "running", error: "" });
    await host.next().fail("Solver was stopped.");
    await run;
    expect(state()).toMatchObject({ busyState: "idle", error: "Solver was stopped.", result: solvedRun });
  });

  it("stopSolver shows a failure of its own in the error banner", async () => {
    const { host, store, state } = setUp();
    const stop = store.stopSolver();
    await host.next().answer({ stopped: "yes" });
    await stop;
    expect(state().error).toBe('At path: stopped -- Expected a value of type `boolean`, but received: `"yes"`');
  });

  it("keeps the previous result under the error of a failed run", async () => {
    const { host, store, state } = setUp({ result: solvedRun });
    const done = store.computeTax();
    await host.next().fail("Solver binary does not exist: /x/bin/taxsolve_US_1040_2025");
    await done;
    expect(state()).toMatchObject({ result: solvedRun, error: "Solver binary does not exist: /x/bin/taxsolve_US_1040_2025" });
  });

  it("reports a failure that is neither an error nor a text as unexpected", async () => {
    const { host, store, state } = setUp();
    const done = store.loadFile();
    await host.next().fail({ code: 2 });
    await done;
    expect(state().error).toBe("Unexpected application error.");
  });

  it("reports a client that throws before sending like any failure", async () => {
    const store = new EditorStore(
      { ...fakeHost().client, readTextFile: () => { throw new TypeError("channel missing"); } },
      initialEditorState({}, new Map()),
    );
    await store.loadFile();
    expect(store.getState()).toMatchObject({ error: "channel missing", busyState: "idle" });
  });

  it("sends the text as it stood at the start, and a later load replaces edits made meanwhile", async () => {
    const { host, store, state } = setUp({ templateText: TEMPLATE });
    const run = store.computeTax();
    store.setTemplateText("edited while running");
    expect(host.next().args.content).toBe(TEMPLATE);
    await host.next().answer(solved);
    await run;
    expect(state().templateText).toBe("edited while running");
    const load = store.loadTemplate();
    store.answer("discard");
    await settle();
    store.setTemplateText("edited while loading");
    await host.next().answer({ content: "fresh" });
    await load;
    expect(state().templateText).toBe("fresh");
  });
});

describe("selectForm", () => {
  it("loads the chosen form with the current folder, by its title when its template has another name, and selects it with its text", async () => {
    const { host, store, state } = setUp({ otsRoot: "/ots", templateText: TEMPLATE });
    const done = store.selectForm("ca-540");
    expect(state()).toMatchObject({ selectedFormId: "us-1040", busyState: "loading" });
    expect(host.next().args).toEqual({
      otsRoot: "/ots",
      templatePath: "tax_form_files/CA_540/CA_540_2025_template.txt",
      titlePhrase: "CA State Tax Form 540 - 2025",
    });
    await host.next().answer({ content: "CA ;\n" });
    await done;
    expect(state()).toMatchObject({ selectedFormId: "ca-540", templateText: "CA ;\n", inputFileName: "CA_540_2025.txt", notice: "Loaded California 540 template." });
  });

  // The form's name never stands over another form's fields.
  it("keeps the form and the text held when the chosen form's template cannot be read", async () => {
    const { host, store, state } = setUp({ templateText: TEMPLATE, inputFileName: "US_1040_2025.txt" });
    const done = store.selectForm("nope");
    expect(state().selectedFormId).toBe("us-1040");
    await host.next().fail("Could not read template x: denied");
    await done;
    store.selectForm("ma-1");
    await host.next().fail("Could not read template y: denied");
    expect(state()).toMatchObject({ selectedFormId: "us-1040", templateText: TEMPLATE, inputFileName: "US_1040_2025.txt", error: "Could not read template y: denied" });
  });

  it("refuses a form the checked OpenTaxSolver copy lacks, without reading anything", async () => {
    const facts = { path: "/ots", hasTemplates: true, hasBin: true, formsReady: 24 };
    const folderCheck = { otsRoot: "/ots", facts, failure: "", missingForms: ["Arizona 140"], missingFormIds: ["az-140"] };
    const { host, store, state } = setUp({ otsRoot: "/ots", templateText: TEMPLATE, folderCheck });
    await store.selectForm("az-140");
    await store.readBlank(findForm("az-140"));
    expect(host.requests).toEqual([]);
    expect(state()).toMatchObject({
      selectedFormId: "us-1040",
      templateText: TEMPLATE,
      error: "Arizona 140 is not in this OpenTaxSolver copy: choose another form, or an OpenTaxSolver folder that has it.",
    });
    // Another folder typed in the field: its own check decides.
    store.setOtsRoot("/other");
    const done = store.selectForm("az-140");
    await host.next().answer({ content: "AZ ;\n" });
    await done;
    expect(state()).toMatchObject({ selectedFormId: "az-140", templateText: "AZ ;\n", error: "" });
  });
});

describe("overlapping commands", () => {
  it.each([
    ["in order", [0, 1]],
    ["out of order", [1, 0]],
  ])("a template load superseded by a later choice is dropped (answers %s)", async (_name, order) => {
    const { host, store, state } = setUp();
    store.startUp();
    store.selectForm("pa-40");
    const answers = [{ content: "US text" }, { content: "PA text" }];
    await host.requests[order[0]].answer(answers[order[0]]);
    expect(state().busyState).toBe("loading");
    await host.requests[order[1]].answer(answers[order[1]]);
    expect(state()).toMatchObject({
      selectedFormId: "pa-40", templateText: "PA text", inputFileName: "PA_40_2025.txt",
      notice: "Loaded Pennsylvania 40 template.", busyState: "idle",
    });
  });

  it("drops a superseded load's failure too", async () => {
    const { host, store, state } = setUp();
    store.selectForm("ca-540");
    store.selectForm("or-40");
    await host.requests[0].fail("Could not read template a: gone");
    await host.requests[1].answer({ content: "OR" });
    expect(state()).toMatchObject({ error: "", notice: "Loaded Oregon 40 template.", templateText: "OR", selectedFormId: "or-40" });
  });

  it("a form chosen while a file loads wins over the file", async () => {
    const { host, store, state } = setUp({ loadPath: "in.txt", savePath: "" });
    store.loadFile();
    store.selectForm("va-760");
    await host.requests[0].answer({ content: "file text" });
    await host.requests[1].answer({ content: "VA" });
    expect(state()).toMatchObject({ templateText: "VA", savePath: "", activeTab: "wizard", inputFileName: "VA_760_2025.txt" });
  });

  it("a file loaded after a template load wins over the template", async () => {
    const { host, store, state } = setUp({ loadPath: "in.txt" });
    store.loadTemplate();
    store.loadFile();
    await host.requests[1].answer({ content: "file text" });
    await host.requests[0].answer({ content: "template text" });
    expect(state()).toMatchObject({ templateText: "file text", inputFileName: "US_1040_2025.txt", notice: "Loaded in.txt. It has no Title: line, so the form stays US 1040.", busyState: "idle" });
  });

  it("stays busy with the latest action until the last command answers, keeping every outcome", async () => {
    const { host, store, state } = setUp({ templateText: TEMPLATE });
    store.computeTax();
    store.selectForm("nj-1040");
    expect(state().busyState).toBe("loading");
    await host.requests[0].answer({ ...solved, status_code: 1 });
    expect(state()).toMatchObject({ busyState: "loading", error: "Solver exited with status 1." });
    await host.requests[1].answer({ content: "NJ" });
    expect(state()).toMatchObject({
      busyState: "idle", templateText: "NJ", result: null,
      error: "Solver exited with status 1.", notice: "Loaded New Jersey 1040 template.",
    });
  });
});

describe("edits and answers", () => {
  it("startUp loads the initial form once however often it is asked, keeping the stored save path", async () => {
    const { host, store, state } = setUp({ savePath: "/home/u/taxes/us.txt" });
    const started = store.startUp();
    store.startUp();
    expect(host.requests.map((r) => r.command)).toEqual(["read_template"]);
    await host.next().answer({ content: TEMPLATE });
    await started;
    expect(state()).toMatchObject({ templateText: TEMPLATE, filePath: "", savePath: "/home/u/taxes/us.txt" });
  });

  it("editField rewrites exactly the field's line and leaves busy state and banners alone", () => {
    const { store, state } = setUp({ templateText: TEMPLATE, notice: "n", error: "e" });
    const l2 = parseTemplate(TEMPLATE).find((f) => f.key === "L2")!;
    store.editField(l2, "12.5");
    expect(state()).toMatchObject({
      templateText: "Title:  Sample\n{ --- Income --- }\nL1  ;  { Wages }\nL2  12.5  ;  { Interest }\n",
      notice: "n", error: "e", busyState: "idle",
    });
  });

  it("editEntries writes a list's entries and the fields read them back", () => {
    const text = "L7\t100\t{ Acme }\n\t200\n\t;\nL8 ;\n";
    const { store, state } = setUp({ templateText: text });
    const l7 = store.fieldsOf(text).find((f) => f.key === "L7")!;
    store.editEntries(l7, [l7.entries[0], { ...l7.entries[1], value: "250" }, { value: "300", note: "Gamma" }]);
    expect(state().templateText).toBe("L7\t100\t{ Acme }\n\t250\n\t300\t{ Gamma }\n\t;\nL8 ;\n");
    expect(store.fieldsOf(state().templateText)[0].entries.map((e) => [e.value, e.note])).toEqual([["100", "Acme"], ["250", ""], ["300", "Gamma"]]);
  });

  it("changeAnswer replaces one member in place and adds new ones at the end", () => {
    const { store, state } = setUp({ answers: new Map<string, Answer>([["stray", true], ["7", "x"], ["taxYear", "2024"]]) });
    const [taxYear, filingNeed] = wizardSteps[0].questions;
    const first = state().answers;
    store.changeAnswer(filingNeed, "Yes");
    store.changeAnswer(taxYear, "2025");
    expect([...state().answers]).toEqual([["stray", true], ["7", "x"], ["taxYear", "2025"], ["filingNeed", "Yes"]]);
    expect([...first]).toEqual([["stray", true], ["7", "x"], ["taxYear", "2024"]]);
  });

  it("sets the step index without a range test", () => {
    const { store, state } = setUp();
    store.setActiveStepIndex(9);
    expect(state().activeStepIndex).toBe(9);
  });
});
