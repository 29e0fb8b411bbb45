import { describe, expect, it } from "vitest";
import type { EditorState } from "../store/editorState";
import type { fakeHost } from "../testing/fakeHost";
import { editorStoreOn } from "../testing/editorStore";
import { formCatalogue } from "../model/catalogue";
import { CommandFailure } from "../platform/invoke";
import { QUESTION_TEXTS, questionChoices } from "./questions";

const US = "Title:  US Federal 1040 Tax Form - 2025\nL1 ;\n";
const CA = "Title:  CA State Tax Form 540 - 2025\nL1 ;\n";
// The host's records, and the page's own once through the command wrapper.
const solved = { status_code: 0, stdout: "", stderr: "", output_path: "/home/u/taxes/r_out.txt", output_text: "L1 = 0\n" };
const solvedRun = { statusCode: 0, stdout: "", stderr: "", outputPath: "/home/u/taxes/r_out.txt", outputText: "L1 = 0\n" };
const ready = { path: "/opt/OpenTaxSolver2025", has_templates: true, has_bin: true, forms_ready: formCatalogue.length };
const readyFacts = { path: "/opt/OpenTaxSolver2025", hasTemplates: true, hasBin: true, formsReady: formCatalogue.length };

// The text given counts as saved unless the case says otherwise: no question about unsaved work.
const setUp = (changes: Partial<EditorState> = {}) => editorStoreOn(changes);

describe("settling the folder field", () => {
  it("checks the folder with every form's files, then loads the selected form's template from it", async () => {
    const { host, store, state } = setUp({ selectedFormId: "ca-540", templateText: "old", savePath: "/home/u/taxes/ca.txt" });
    store.setOtsRoot("/opt/OpenTaxSolver2025");
    const settled = store.settleFolder(false);
    expect(state().folderCheck).toEqual({ otsRoot: "/opt/OpenTaxSolver2025", facts: null, failure: "", failureCode: "" });
    const check = host.next();
    expect(check.command).toBe("check_ots_folder");
    expect(check.args).toEqual({
      otsRoot: "/opt/OpenTaxSolver2025",
      forms: formCatalogue.map(({ templatePath, solverName, titlePhrase }) => ({ templatePath, solverName, titlePhrase })),
    });
    await check.answer(ready);
    expect(state().folderCheck).toEqual({ otsRoot: "/opt/OpenTaxSolver2025", facts: readyFacts, failure: "", failureCode: "" });
    expect([host.next().command, host.next().args]).toEqual([
      "read_template",
      { otsRoot: "/opt/OpenTaxSolver2025", templatePath: "tax_form_files/CA_540/CA_540_2025_template.txt", titlePhrase: "CA State Tax Form 540 - 2025" },
    ]);
    await host.next().answer({ content: CA });
    await settled;
    // The save path typed for the return outlives the blank template.
    expect(state()).toMatchObject({ templateText: CA, filePath: "", savePath: "/home/u/taxes/ca.txt", notice: "Loaded California 540 template." });
  });

  it.each([
    ["an open return", { templateText: "old", filePath: "/home/u/taxes/ca.txt" }, "/home/u/taxes/ca.txt stays open"],
    ["unsaved text", { templateText: "edited", savedText: "old" }, "Your unsaved text stays open"],
  ])("keeps %s open, says so and computes nothing", async (_name, open, said) => {
    const { host, store, state } = setUp({ selectedFormId: "ca-540", ...open });
    store.setOtsRoot("/opt/OpenTaxSolver2025");
    const settled = store.settleFolder(false);
    await host.next().answer(ready);
    await settled;
    expect(host.requests.map((r) => r.command)).toEqual(["check_ots_folder"]);
    expect(state()).toMatchObject({ ...open, question: null });
    expect(state().notice).toContain(said);
  });

  it.each([
    ["lacks templates", { ...ready, has_templates: false, forms_ready: 0 }, { ...readyFacts, hasTemplates: false, formsReady: 0 }],
    ["holds only templates", { ...ready, has_bin: false, forms_ready: 0 }, { ...readyFacts, hasBin: false, formsReady: 0 }],
  ])("after a check of a folder that %s, loads its template only when it has templates", async (_name, facts, shown) => {
    const { host, store, state } = setUp({ templateText: "mine" });
    store.setOtsRoot("/x");
    store.settleFolder(false);
    await host.next().answer(facts);
    expect(host.requests.map((r) => r.command)).toEqual(facts.has_templates ? ["check_ots_folder", "read_template"] : ["check_ots_folder"]);
    expect(state().folderCheck?.facts).toEqual(shown);
  });

  it("names the forms a folder cannot compute, one check per form, without holding the template's load", async () => {
    const { host, store, state } = setUp({ templateText: "mine", savedText: "mine" });
    store.setOtsRoot("/ots");
    const settled = store.settleFolder(false);
    await host.next().answer({ ...ready, forms_ready: 20 });
    const perForm = host.requests.slice(1, 1 + formCatalogue.length);
    expect(perForm.map((r) => r.args.forms)).toEqual(formCatalogue.map(({ templatePath, solverName, titlePhrase }) => [{ templatePath, solverName, titlePhrase }]));
    expect(host.requests.map((r) => r.command).slice(-1)).toEqual(["read_template"]);
    const lacking = new Set([formCatalogue[2].id, formCatalogue[5].id]);
    for (const [i, form] of formCatalogue.entries()) await perForm[i].answer({ ...ready, forms_ready: lacking.has(form.id) ? 0 : 1 });
    expect(state().folderCheck?.missingForms).toEqual([formCatalogue[2].title, formCatalogue[5].title]);
    await host.next().answer({ content: US });
    await settled;
    expect(state().folderCheck?.missingForms).toEqual([formCatalogue[2].title, formCatalogue[5].title]);
  });

  it("names the forms a folder lacks from the check's own answer, and reads no template of a lacking selected form", async () => {
    const { host, store, state } = setUp({ selectedFormId: "az-140", templateText: "mine", savedText: "mine" });
    store.setOtsRoot("/ots");
    const settled = store.settleFolder(false);
    const flags = formCatalogue.map((form) => form.id !== "az-140" && form.id !== "ca-5805");
    await host.next().answer({ ...ready, forms_ready: flags.filter(Boolean).length, ready: flags });
    await settled;
    expect(host.requests.map((r) => r.command)).toEqual(["check_ots_folder"]);
    expect(state().folderCheck).toMatchObject({ missingForms: ["Arizona 140", "California 5805"], missingFormIds: ["az-140", "ca-5805"] });
    expect(state()).toMatchObject({
      templateText: "mine",
      selectedFormId: "az-140",
      error: "Arizona 140 is not in this OpenTaxSolver copy: choose another form, or an OpenTaxSolver folder that has it.",
    });
  });

  it("shows a failed check under the field and keeps the working text", async () => {
    const { host, store, state } = setUp({ templateText: "mine" });
    store.setOtsRoot("/nope");
    const settled = store.settleFolder(true);
    await host.next().fail("OpenTaxSolver folder does not exist: /nope");
    await settled;
    expect(state()).toMatchObject({
      templateText: "mine", error: "",
      folderCheck: { otsRoot: "/nope", facts: null, failure: "OpenTaxSolver folder does not exist: /nope" },
    });
    expect(host.pending()).toBe(0);
  });

  it("does nothing when the field is left unchanged, and checks again on Enter", async () => {
    const { host, store } = setUp({ otsRoot: "/ots" });
    await store.settleFolder(false);
    expect(host.requests).toHaveLength(0);
    store.settleFolder(true);
    expect(host.next().command).toBe("check_ots_folder");
  });

  it("drops the answer of a check the user has moved on from", async () => {
    const { host, store, state } = setUp();
    store.setOtsRoot("/a");
    const first = store.settleFolder(false);
    store.setOtsRoot("/b");
    const second = store.settleFolder(false);
    await host.requests[1].answer({ ...ready, has_templates: false });
    await host.requests[0].answer(ready);
    await Promise.all([first, second]);
    expect(state().folderCheck).toMatchObject({ otsRoot: "/b", facts: { hasTemplates: false } });
    expect(host.requests.map((r) => r.command)).toEqual(["check_ots_folder", "check_ots_folder"]);
  });

  it("takes a found folder as if typed and settled", async () => {
    const { host, store, state } = setUp();
    store.useFolder("/home/u/OpenTaxSolver2025_1");
    expect(state().otsRoot).toBe("/home/u/OpenTaxSolver2025_1");
    expect(host.next().args.otsRoot).toBe("/home/u/OpenTaxSolver2025_1");
  });
});

describe("finding OpenTaxSolver folders", () => {
  it("looks once per start while the shipped copy is in use", async () => {
    const { host, store, state } = setUp();
    const looking = store.lookForOtsFolders();
    store.lookForOtsFolders();
    expect(host.next().command).toBe("find_ots_folders");
    await host.next().answer({ paths: ["/home/u/OpenTaxSolver2025_23"] });
    await looking;
    expect(state().foundFolders).toEqual(["/home/u/OpenTaxSolver2025_23"]);
    expect(host.requests).toHaveLength(1);
  });

  it("does not look while a folder of the user's is set, and a failed look offers nothing", async () => {
    const own = setUp({ otsRoot: "/opt/ots" });
    await own.store.lookForOtsFolders();
    expect(own.host.requests).toHaveLength(0);
    const { host, store, state } = setUp();
    const looking = store.lookForOtsFolders();
    await host.next().fail("anything");
    await looking;
    expect(state()).toMatchObject({ foundFolders: [], error: "" });
  });
});

describe("loading a file picks its form by the phrase its solver looks for", () => {
  it("follows a filled return to the form whose phrase its title holds, reading no template", async () => {
    const { host, store, state } = setUp({ otsRoot: "/ots", selectedFormId: "ca-540", loadPath: "/t/us.txt", inputFileName: "mine.txt" });
    const us = "Title:  US Federal   1040 Tax Form - 2025 -- EXAMPLE\nL1 ;\n";
    const loaded = store.loadFile();
    await host.next().answer({ content: us });
    await loaded;
    expect(host.requests.map((r) => r.command)).toEqual(["read_text_file"]);
    expect(state()).toMatchObject({
      templateText: us, selectedFormId: "us-1040", inputFileName: "US_1040_2025.txt", filePath: "/t/us.txt",
      notice: "Loaded /t/us.txt. Its title is that of US 1040, so the form is now US 1040.",
    });
    // The solver would find its phrase in the file's title: computing asks nothing.
    store.computeTax();
    expect(state().question).toBeNull();
    expect(host.next().command).toBe("run_solver_on_file");
    await host.next().answer(solved);

    // The Schedule C example's title is shorter than its template's, and still Schedule C's.
    for (const [title, formId] of [
      ["1040 Schedule C - 2025 - EXAMPLE", "us-1040-sched-c"],
      ["CA State Tax Form 540 - 2025 -- EXAMPLE", "ca-540"],
    ]) {
      const again = store.loadFile();
      await host.next().answer({ content: `Title: ${title}\n` });
      await again;
      expect(host.pending()).toBe(0);
      expect(state().selectedFormId).toBe(formId);
    }
  });

  it("keeps the form and says so when the title holds no form's phrase", async () => {
    const { host, store, state } = setUp({ selectedFormId: "ma-1", loadPath: "r.txt" });
    const loaded = store.loadFile();
    await host.next().answer({ content: "Title: Something Else\n" });
    await loaded;
    expect(host.requests).toHaveLength(1);
    expect(state()).toMatchObject({
      selectedFormId: "ma-1",
      notice: "Loaded r.txt. Its Title: line names none of the forms Velltax knows, so the form stays Massachusetts Form 1.",
    });
  });
});

describe("computing", () => {
  async function loaded(template: string, changes: Partial<EditorState> = {}) {
    const setup = setUp({ otsRoot: "/ots", ...changes });
    const load = setup.store.loadTemplate();
    await setup.host.next().answer({ content: template });
    await load;
    return setup;
  }

  it("asks first when the text's title is another form's, naming the solver that would run, and computes only on yes", async () => {
    const { host, store, state } = await loaded(US);
    store.setTemplateText(CA);
    const cancelled = store.computeTax();
    expect(state().question).toEqual({ kind: "anotherForm", named: "California 540", running: "US 1040" });
    expect(questionChoices(state().question!)).toEqual([["compute", "Run the US 1040 solver anyway"], ["cancel", "Cancel"]]);
    // The safe answer has the focus.
    expect(QUESTION_TEXTS.anotherForm.focus).toBe("cancel");
    expect(host.pending()).toBe(0);
    store.answer("cancel");
    await cancelled;
    expect(state()).toMatchObject({ question: null, busyState: "idle" });
    expect(host.pending()).toBe(0);
    const confirmed = store.computeTax();
    store.answer("compute");
    await Promise.resolve();
    expect([host.next().command, host.next().args.content]).toEqual(["run_solver", CA]);
    await host.next().answer(solved);
    await confirmed;
  });

  it.each([
    ["a folder whose template holds the phrase asks", US, true],
    ["another copy's template, without the phrase, cannot tell", "Title:  US 1040 - 2024\nL1 ;\n", false],
  ])("a title of no form: %s", async (_name, template, asks) => {
    const { host, store, state } = await loaded(template);
    store.setTemplateText("Title:  Household notes\nL1 ;\n");
    const computing = store.computeTax();
    expect(state().question).toEqual(asks ? { kind: "anotherForm", named: null, running: "US 1040" } : null);
    if (asks) store.answer("cancel");
    else await host.next().answer(solved);
    await computing;
    expect(host.requests.map((r) => r.command)).toEqual(asks ? ["read_template"] : ["read_template", "run_solver"]);
  });

  it("computes without a question when the titles agree, spacing aside", async () => {
    const { host, store, state } = await loaded(US);
    store.setTemplateText(US.replace("  ", "\t"));
    store.computeTax();
    expect(state().question).toBeNull();
    expect(host.next().command).toBe("run_solver");
  });

  it("runs a text that has a file on that file, in its folder", async () => {
    const { host, store, state } = await loaded(US);
    store.setSavePath("/home/u/taxes/r.txt");
    const save = store.saveFile();
    // The save first looks at what the file holds: nothing yet.
    await host.next().fail(new CommandFailure("Could not read file /home/u/taxes/r.txt: No such file or directory (os error 2)", "not_found"));
    await host.next().answer({ path: "/home/u/taxes/r.txt" });
    await save;
    const run = store.computeTax();
    expect([host.next().command, host.next().args]).toEqual([
      "run_solver_on_file",
      { otsRoot: "/ots", solverName: "taxsolve_US_1040_2025", path: "/home/u/taxes/r.txt", content: US },
    ]);
    await host.next().answer(solved);
    await run;
    expect(state()).toMatchObject({ result: solvedRun, notice: "Solver completed.", resultFromStandIn: false });
  });

  it.each([
    ["__bundled__", true],
    ["  ", true],
    ["/ots", false],
  ])("marks a run with folder %j as the stand-in's: %s", async (otsRoot, standIn) => {
    const { host, store, state } = setUp({ otsRoot, templateText: "L1 ;\n" });
    const run = store.computeTax();
    await host.next().answer(solved);
    await run;
    expect(state().resultFromStandIn).toBe(standIn);
  });
});

describe("bringing values from a file", () => {
  it("lists the lines it would change first, then copies the picked ones as one step of undo", async () => {
    const { host, store, state } = setUp({ templateText: "Title: New\nName:\nL1\t;\t{ Wages }\n", loadPath: "/t/2024.txt" });
    const brought = store.bringValues();
    expect([host.next().command, host.next().args]).toEqual(["read_text_file", { path: "/t/2024.txt" }]);
    await host.next().answer({ content: "Title: Old\nName: Ada\nL1 5 {A}\n 6\n ;\nL2 9 ;\nGone: x\n" });
    await brought;
    // Nothing changes before the user answers.
    expect(state().templateText).toBe("Title: New\nName:\nL1\t;\t{ Wages }\n");
    expect(state().carryQuestion?.changes).toEqual([
      { key: "Name:", lineIndex: 1, before: "", after: "Ada", namesFile: false, description: "", carries: true },
      { key: "L1", lineIndex: 2, before: "", after: "5 6", namesFile: false, description: "Wages", carries: false },
    ]);
    store.answerBringValues(new Set([1, 2]));
    expect(state()).toMatchObject({
      carryQuestion: null,
      templateText: "Title: New\nName:\tAda\nL1\t5\t{ A }\n\t6\n\t;\t{ Wages }\n",
      activeTab: "fields",
      notice: "Brought 2 values from /t/2024.txt. No place here for: L2, Gone:.",
    });
    store.undo();
    expect(state().templateText).toBe("Title: New\nName:\nL1\t;\t{ Wages }\n");
  });

  it("changes a line that names a file only when it is picked, and nothing when cancelled", async () => {
    const working = "Title: CA\nFederalReturn:  /r/US_1040_out.txt  { File-name of the federal return output file }\nL1 ;\n";
    const { host, store, state } = setUp({ templateText: working, loadPath: "/t/2024.txt" });
    const ask = async () => {
      const brought = store.bringValues();
      await host.next().answer({ content: "Title: CA\nFederalReturn: ../2024/US_1040_out.txt\nL1 7 ;\n" });
      await brought;
    };
    await ask();
    expect(state().carryQuestion?.changes.map((change) => [change.key, change.namesFile])).toEqual([["FederalReturn:", true], ["L1", false]]);
    store.answerBringValues(null);
    expect(state()).toMatchObject({ carryQuestion: null, templateText: working });
    await ask();
    store.answerBringValues(new Set([2]));
    expect(state().templateText).toBe("Title: CA\nFederalReturn:  /r/US_1040_out.txt  { File-name of the federal return output file }\nL1 7;\n");
  });

  it("keeps the working text when the file cannot be read", async () => {
    const { host, store, state } = setUp({ templateText: "L1 ;\n", loadPath: "/t/none.txt" });
    const brought = store.bringValues();
    await host.next().fail(new CommandFailure("Could not read file /t/none.txt: No such file or directory (os error 2)", "not_found"));
    await brought;
    expect(state()).toMatchObject({ templateText: "L1 ;\n", error: "Could not read file /t/none.txt: No such file or directory (os error 2)" });
  });
});

describe("output files of the return's folder", () => {
  it("lists a folder once, and again after a run", async () => {
    const { host, store, state } = setUp({ templateText: "L1 ;\n", filePath: "/t/CA.txt" });
    const listed = store.listOutputFiles("/t");
    store.listOutputFiles("/t");
    expect([host.next().command, host.next().args]).toEqual(["list_output_files", { folder: "/t" }]);
    await host.next().answer({ names: ["US_1040_2025_out.txt"] });
    await listed;
    expect(state().outputFiles).toEqual({ folder: "/t", names: ["US_1040_2025_out.txt"], failure: "" });
    const run = store.computeTax();
    await host.next().answer(solved);
    await run;
    expect(state().outputFiles).toBeNull();
  });

  it("keeps the folder's failure text for the picker", async () => {
    const { host, store, state } = setUp();
    const listed = store.listOutputFiles("/t");
    await host.next().fail("Could not list folder /t: Permission denied (os error 13)");
    await listed;
    expect(state().outputFiles).toEqual({ folder: "/t", names: [], failure: "Could not list folder /t: Permission denied (os error 13)" });
  });
});
