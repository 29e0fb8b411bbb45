import { describe, expect, it, vi } from "vitest";
import { createCommandClient, type CommandClient, type Invoke } from "./commands";
import { errorText } from "../ui/errorText";

const solverResult = { status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null };

function clientAnswering(answer: unknown) {
  const invoke = vi.fn<Invoke>(async () => answer);
  return { invoke, client: createCommandClient(invoke) };
}

async function failureOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (failure) {
    return errorText(failure);
  }
  throw new Error("the call did not fail");
}

describe("command client", () => {
  it("sends each command under its name with exactly its keys, untrimmed", async () => {
    const { invoke, client } = clientAnswering({ content: "x" });
    await client.readTemplate(" /ots ", "tax_form_files/a.txt");
    await client.readTextFile(" in.txt");
    invoke.mockResolvedValue({ path: "out.txt" });
    await client.writeTextFile("out.txt ", "L1 5\n");
    invoke.mockResolvedValue(solverResult);
    await client.runSolver("__bundled__", "taxsolve_f8606", " f.txt", "");
    await client.runSolverOnFile(" ~/ots", "taxsolve_f8606", "~/r/f.txt ", "L1 5\n");
    invoke.mockResolvedValue({ stopped: false });
    await client.stopSolver();
    expect(invoke.mock.calls).toEqual([
      ["read_template", { otsRoot: " /ots ", templatePath: "tax_form_files/a.txt" }],
      ["read_text_file", { path: " in.txt" }],
      ["write_text_file", { path: "out.txt ", content: "L1 5\n" }],
      ["run_solver", { otsRoot: "__bundled__", solverName: "taxsolve_f8606", inputFileName: " f.txt", content: "" }],
      ["run_solver_on_file", { otsRoot: " ~/ots", solverName: "taxsolve_f8606", path: "~/r/f.txt ", content: "L1 5\n" }],
      ["stop_solver", {}],
    ]);
    expect(invoke.mock.calls.map(([, args]) => Object.keys(args))).toEqual([
      ["otsRoot", "templatePath"],
      ["path"],
      ["path", "content"],
      ["otsRoot", "solverName", "inputFileName", "content"],
      ["otsRoot", "solverName", "path", "content"],
      [],
    ]);
  });

  it("resolves with a record of the right shape", async () => {
    const result = { ...solverResult, status_code: null, output_path: "/tmp/a_out.txt", output_text: "Tax: 0\n" };
    expect(await clientAnswering(result).client.runSolver("", "s", "a.txt", "")).toEqual({
      statusCode: null, stdout: "", stderr: "", outputPath: "/tmp/a_out.txt", outputText: "Tax: 0\n",
    });
    // A host that keeps no stamps: the page's record says the version is unknown.
    expect(await clientAnswering({ path: "rel.txt" }).client.writeTextFile("rel.txt", "")).toEqual({ path: "rel.txt", stamp: null });
  });

  it.each([
    [{ content: "x" }, { content: "x", stamp: null }],
    [{ content: "x", stamp: "s1" }, { content: "x", stamp: "s1" }],
    [{ content: "x", stamp: null, unfinished_save: "completed" }, { content: "x", stamp: null, unfinishedSave: "completed" }],
    [
      { content: "x", stamp: null, unfinished_save: "set_aside", kept_as: "/r/a.txt.unfinished-save" },
      { content: "x", stamp: null, unfinishedSave: { keptAs: "/r/a.txt.unfinished-save" } },
    ],
  ])("reads %j as the page's file record %j", async (answer, record) => {
    expect(await clientAnswering(answer).client.readTextFile("a.txt")).toEqual(record);
  });

  it.each([
    [
      { status_code: 0, stdout: "ok\n", stderr: "", output_path: "/r/a_out.txt", output_text: "L1 = 5\n" },
      { statusCode: 0, stdout: "ok\n", stderr: "", outputPath: "/r/a_out.txt", outputText: "L1 = 5\n" },
    ],
    [
      { status_code: null, stdout: "", stderr: "killed\n", output_path: null, output_text: null },
      { statusCode: null, stdout: "", stderr: "killed\n", outputPath: null, outputText: null },
    ],
    [
      { status_code: 2, stdout: "Bad float\n", stderr: "e", output_path: "/o/a_out.txt", output_text: "" },
      { statusCode: 2, stdout: "Bad float\n", stderr: "e", outputPath: "/o/a_out.txt", outputText: "" },
    ],
  ])("reads the run %j as the page's run record %j, from either solver command", async (answer, record) => {
    expect(await clientAnswering(answer).client.runSolver("", "s", "a.txt", "")).toEqual(record);
    expect(await clientAnswering(answer).client.runSolverOnFile("", "s", "/r/a.txt", "", "otsFolder")).toEqual(record);
  });

  it.each([
    [{ files: [] }, { files: [] }],
    [
      {
        files: [
          { name: "a.txt", first_line: "Title: US 1040", modified: 5, output_modified: 7 },
          { name: "a_out.txt", first_line: "US 1040 2025", modified: 7, output_modified: null },
          { name: "notes.txt", first_line: "", modified: 0, output_modified: null },
        ],
      },
      {
        files: [
          { name: "a.txt", firstLine: "Title: US 1040", modified: 5, outputModified: 7 },
          { name: "a_out.txt", firstLine: "US 1040 2025", modified: 7, outputModified: null },
          { name: "notes.txt", firstLine: "", modified: 0, outputModified: null },
        ],
      },
    ],
  ])("reads the folder listing %j as the page's listing %j", async (answer, record) => {
    expect(await clientAnswering(answer).client.listReturnFolder("/r")).toEqual(record);
  });

  const contentCases: [string, unknown, string][] = [
    ["missing member", {}, "At path: content -- Expected a string, but received: undefined"],
    ["null member", { content: null }, "At path: content -- Expected a string, but received: null"],
    ["number member", { content: 5 }, "At path: content -- Expected a string, but received: 5"],
    ["extra member", { content: "", extra: "x" }, 'At path: extra -- Expected a value of type `never`, but received: `"x"`'],
    ["null result", null, "Expected an object, but received: null"],
    ["text result", "hello", 'Expected an object, but received: "hello"'],
    ["list result", [], "Expected an object, but received: "],
  ];
  it.each(contentCases)("rejects a content answer with a %s", async (_name, answer, message) => {
    const { client } = clientAnswering(answer);
    expect(await failureOf(client.readTemplate("", "t.txt"))).toBe(message);
    expect(await failureOf(client.readTextFile("f.txt"))).toBe(message);
  });

  const solverCases: [string, unknown, string][] = [
    ["status as text", { ...solverResult, status_code: "0" }, 'At path: status_code -- Expected a number, but received: "0"'],
    ["status NaN", { ...solverResult, status_code: NaN }, "At path: status_code -- Expected a number, but received: NaN"],
    ["missing nullable member", { status_code: 0, stdout: "", stderr: "", output_text: null }, "At path: output_path -- Expected a string, but received: undefined"],
    ["null stdout", { ...solverResult, stdout: null }, "At path: stdout -- Expected a string, but received: null"],
    // Listed members are examined first, then the unlisted ones in the order received.
    ["two faults", { extra: 1, ...solverResult, stderr: 2 }, "At path: stderr -- Expected a string, but received: 2"],
    ["flag member", { ...solverResult, output_text: true }, "At path: output_text -- Expected a string, but received: true"],
  ];
  it.each(solverCases)("rejects a solver answer with a %s", async (_name, answer, message) => {
    expect(await failureOf(clientAnswering(answer).client.runSolver("", "s", "a.txt", ""))).toBe(message);
    expect(await failureOf(clientAnswering(answer).client.runSolverOnFile("", "s", "a.txt", ""))).toBe(message);
  });

  it.each([
    ["a text flag", { stopped: "true" }, 'At path: stopped -- Expected a value of type `boolean`, but received: `"true"`'],
    ["no flag", {}, "At path: stopped -- Expected a value of type `boolean`, but received: `undefined`"],
    ["an extra member", { stopped: true, pid: 5 }, "At path: pid -- Expected a value of type `never`, but received: `5`"],
  ])("rejects a stop answer with %s", async (_name, answer, message) => {
    expect(await failureOf(clientAnswering(answer).client.stopSolver())).toBe(message);
  });

  it("rejects a path answer that carries content instead", async () => {
    expect(await failureOf(clientAnswering({ content: "x" }).client.writeTextFile("a", ""))).toBe(
      "At path: path -- Expected a string, but received: undefined",
    );
  });

  it("passes a host failure on unchanged", async () => {
    const invoke: Invoke = () => Promise.reject("Could not read file in.txt: No such file or directory (os error 2)");
    expect(await failureOf(createCommandClient(invoke).readTextFile("in.txt"))).toBe(
      "Could not read file in.txt: No such file or directory (os error 2)",
    );
  });
});

describe("commands beyond the file and solver four", () => {
  // The host's record, and the page's own when the wrapper turns it into one.
  type Case = [string, (c: CommandClient) => Promise<unknown>, string, Record<string, unknown>, unknown, unknown?];
  const forms = [{ templatePath: "tax_form_files/US_1040/US_1040_template.txt", solverName: "taxsolve_US_1040_2025" }];
  const cases: Case[] = [
    ["choosePath", (c) => c.choosePath("save", "~/returns/my1040.txt"), "choose_path", { purpose: "save", startPath: "~/returns/my1040.txt" }, { path: "/home/a/x.txt" }],
    ["choosePath cancelled", (c) => c.choosePath("folder", ""), "choose_path", { purpose: "folder", startPath: "" }, { path: null }],
    ["choosePath with a title", (c) => c.choosePath("folder", "~/", "Last year's return folder"), "choose_path", { purpose: "folder", startPath: "~/", title: "Last year's return folder" }, { path: "/home/a/2024" }],
    ["setUnsavedChanges", (c) => c.setUnsavedChanges(true), "set_unsaved_changes", { unsaved: true }, {}],
    ["setUnsavedChanges with the file's name", (c) => c.setUnsavedChanges(false, "my 1040.txt"), "set_unsaved_changes", { unsaved: false, fileName: "my 1040.txt" }, {}],
    ["closeWindow", (c) => c.closeWindow(), "close_window", {}, {}],
    ["checkOtsFolder", (c) => c.checkOtsFolder(" ~/OpenTaxSolver2025 ", forms), "check_ots_folder", { otsRoot: " ~/OpenTaxSolver2025 ", forms }, { path: "/home/a/OpenTaxSolver2025", has_templates: true, has_bin: false, forms_ready: 0 }, { path: "/home/a/OpenTaxSolver2025", hasTemplates: true, hasBin: false, formsReady: 0 }],
    ["findOtsFolders", (c) => c.findOtsFolders(), "find_ots_folders", {}, { paths: ["/opt/OpenTaxSolver2025_1"] }],
    ["listOutputFiles", (c) => c.listOutputFiles("/r"), "list_output_files", { folder: "/r" }, { names: ["a_out.txt"] }],
    ["listReturnFolder", (c) => c.listReturnFolder("/r"), "list_return_folder", { folder: "/r" }, { files: [{ name: "a.txt", first_line: "Title: US 1040", modified: 1, output_modified: null }] }, { files: [{ name: "a.txt", firstLine: "Title: US 1040", modified: 1, outputModified: null }] }],
    ["listReturnFolder cut short", (c) => c.listReturnFolder("/r"), "list_return_folder", { folder: "/r" }, { files: [], left_out: 18000 }, { files: [], leftOut: 18000 }],
    ["readTextFile with a most", (c) => c.readTextFile("/old/a.txt", 4194304), "read_text_file", { path: "/old/a.txt", maxBytes: 4194304 }, { content: "x", stamp: "s" }],
    ["createTextFiles", (c) => c.createTextFiles("/r", [{ name: "a.txt", content: "A" }, { name: "b.txt", content: "" }]), "create_text_files", { folder: "/r", files: [{ name: "a.txt", content: "A" }, { name: "b.txt", content: "" }] }, { created: 2 }],
    ["fillPdfForms", (c) => c.fillPdfForms("__bundled__", "f1040", "/r/a_out.txt", false), "fill_pdf_forms", { otsRoot: "__bundled__", formDataName: "f1040", outputPath: "/r/a_out.txt", wholeDollars: false }, { pdf_path: "/r/a.pdf", stdout: "", stderr: "" }, { pdfPath: "/r/a.pdf", stdout: "", stderr: "" }],
    ["pdfPageCount", (c) => c.pdfPageCount("/r/a.pdf"), "pdf_page_count", { path: "/r/a.pdf" }, { pages: [{ width: 612, height: 792 }] }],
    ["renderPdfPage", (c) => c.renderPdfPage("/r/a.pdf", 0, 1.5), "render_pdf_page", { path: "/r/a.pdf", page: 0, scale: 1.5 }, { png: "iVBORw0KGgo=" }],
    ["openInViewer", (c) => c.openInViewer("/r/a.pdf"), "open_in_viewer", { path: "/r/a.pdf" }, {}],
    ["lookForFiles", (c) => c.lookForFiles("__bundled__", ["~/t/fed_out.txt"], ["tax_form_files/US_1040/fed_out.txt"]), "look_for_files", { otsRoot: "__bundled__", paths: ["~/t/fed_out.txt"], inOtsFolder: ["tax_form_files/US_1040/fed_out.txt"] }, { ots_folder: "/o", paths: [{ path: "/home/a/t/fed_out.txt", found: true }], in_ots_folder: [{ path: "/o/tax_form_files/US_1040/fed_out.txt", found: false }] }, { otsFolder: "/o", paths: [{ path: "/home/a/t/fed_out.txt", found: true }], inOtsFolder: [{ path: "/o/tax_form_files/US_1040/fed_out.txt", found: false }] }],
    ["runSolverOnFile in the OpenTaxSolver folder", (c) => c.runSolverOnFile("/o", "s", "/r/a.txt", "x", "otsFolder"), "run_solver_on_file", { otsRoot: "/o", solverName: "s", path: "/r/a.txt", content: "x", runIn: "otsFolder" }, { status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null }, { statusCode: 0, stdout: "", stderr: "", outputPath: null, outputText: null }],
    ["runSolverOnFile in the return's folder", (c) => c.runSolverOnFile("/o", "s", "/r/a.txt", "x", "returnFolder"), "run_solver_on_file", { otsRoot: "/o", solverName: "s", path: "/r/a.txt", content: "x" }, { status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null }, { statusCode: 0, stdout: "", stderr: "", outputPath: null, outputText: null }],
    ["runSolverOnFile with the stamp of the version read", (c) => c.runSolverOnFile("/o", "s", "/r/a.txt", "x", "returnFolder", "1:2:3:4"), "run_solver_on_file", { otsRoot: "/o", solverName: "s", path: "/r/a.txt", content: "x", expectedStamp: "1:2:3:4" }, { status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null, file_stamp: "1:2:9:9" }, { statusCode: 0, stdout: "", stderr: "", outputPath: null, outputText: null, stamp: "1:2:9:9" }],
  ];
  it.each(cases)("%s sends exactly its keys and resolves with a record of the right shape", async (_n, send, command, args, answer, record = answer) => {
    const { invoke, client } = clientAnswering(answer);
    expect(await send(client)).toEqual(record);
    expect(invoke.mock.calls).toEqual([[command, args]]);
    expect(Object.keys(invoke.mock.calls[0][1])).toEqual(Object.keys(args));
  });

  it.each([
    ["one flag per form asked about", [true, false], [true, false]],
    ["flags of another count", [true], undefined],
    ["no flags", undefined, undefined],
  ])("sends the title words of each form that has them, and gives back %s", async (_name, flags, given) => {
    const answer = { path: "/o", has_templates: true, has_bin: true, forms_ready: 1, ...(flags ? { ready: flags } : {}) };
    const { invoke, client } = clientAnswering(answer);
    const az = { templatePath: "tax_form_files/AZ_140/AZ_140_2022_template.txt", solverName: "taxsolve_AZ_140_2025", titlePhrase: "Form 140" };
    const facts = await client.checkOtsFolder("/o", [forms[0], az]);
    expect(invoke.mock.calls[0][1]).toEqual({ otsRoot: "/o", forms: [forms[0], az] });
    expect(facts.ready).toEqual(given);
    invoke.mockResolvedValue({ content: "Title: AZ Form 140\n" });
    await client.readTemplate("/o", az.templatePath, az.titlePhrase);
    expect(invoke.mock.calls[1]).toEqual(["read_template", { otsRoot: "/o", templatePath: az.templatePath, titlePhrase: "Form 140" }]);
  });

  it("sends only the two places of each form, whatever else the page's form rows hold", async () => {
    const { invoke, client } = clientAnswering({ path: "/o", has_templates: false, has_bin: false, forms_ready: 0 });
    const row = { ...forms[0], id: "us-1040", title: "US 1040" };
    await client.checkOtsFolder("/o", [row]);
    expect(invoke.mock.calls[0][1]).toEqual({ otsRoot: "/o", forms });
  });

  const badAnswers: [string, (c: CommandClient) => Promise<unknown>, unknown, string][] = [
    ["a chosen path missing", (c) => c.choosePath("open", ""), {}, "At path: path -- Expected a string, but received: undefined"],
    ["a result where none is due", (c) => c.setUnsavedChanges(false), { ok: 1 }, "At path: ok -- Expected a value of type `never`, but received: `1`"],
    ["a count as text", (c) => c.checkOtsFolder("", []), { path: "/o", has_templates: true, has_bin: true, forms_ready: "3" }, 'At path: forms_ready -- Expected a number, but received: "3"'],
    ["a flag as number", (c) => c.checkOtsFolder("", []), { path: "/o", has_templates: 1, has_bin: true, forms_ready: 3 }, "At path: has_templates -- Expected a value of type `boolean`, but received: `1`"],
    ["a path list with a number", (c) => c.findOtsFolders(), { paths: ["/a", 2] }, "At path: paths.1 -- Expected a string, but received: 2"],
    ["names as one text", (c) => c.listOutputFiles("/r"), { names: "a_out.txt" }, 'At path: names -- Expected an array value, but received: "a_out.txt"'],
    ["a file without its output time", (c) => c.listReturnFolder("/r"), { files: [{ name: "a.txt", first_line: "", modified: 1 }] }, "At path: files.0.output_modified -- Expected a number, but received: undefined"],
    ["a fill without its PDF path", (c) => c.fillPdfForms("", "f", "a_out.txt", true), { stdout: "", stderr: "" }, "At path: pdf_path -- Expected a string, but received: undefined"],
    ["a page without its height", (c) => c.pdfPageCount("a.pdf"), { pages: [{ width: 612 }] }, "At path: pages.0.height -- Expected a number, but received: undefined"],
    ["an image as null", (c) => c.renderPdfPage("a.pdf", 0, 1), { png: null }, "At path: png -- Expected a string, but received: null"],
    ["a look without its finding", (c) => c.lookForFiles("", ["a"], []), { ots_folder: "/o", paths: [{ path: "/a" }], in_ots_folder: [] }, "At path: paths.0.found -- Expected a value of type `boolean`, but received: `undefined`"],
  ];
  it.each(badAnswers)("rejects %s", async (_n, send, answer, message) => {
    expect(await failureOf(send(clientAnswering(answer).client))).toBe(message);
  });
});

describe("errorText", () => {
  it.each([
    ["an error's message", new TypeError("At path: content -- x"), "At path: content -- x"],
    ["a plain text unchanged", "  Path cannot be empty. ", "  Path cannot be empty. "],
    ["an error without a message", new Error(""), "Unexpected application error."],
    ["a number", 42, "Unexpected application error."],
    ["an object with a message member", { message: "x" }, "Unexpected application error."],
    ["nothing", undefined, "Unexpected application error."],
  ])("gives %s", (_name, failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});

describe("window and chooser commands", () => {
  it("send their arguments and accept exactly their answers", async () => {
    const { invoke, client } = clientAnswering({ path: "/home/u/a.txt" });
    expect(await client.choosePath("save", "~/a.txt")).toEqual({ path: "/home/u/a.txt" });
    invoke.mockResolvedValue({ path: null });
    expect(await client.choosePath("folder", "")).toEqual({ path: null });
    invoke.mockResolvedValue({});
    expect(await client.setUnsavedChanges(true)).toEqual({});
    expect(await client.closeWindow()).toEqual({});
    expect(invoke.mock.calls).toEqual([
      ["choose_path", { purpose: "save", startPath: "~/a.txt" }],
      ["choose_path", { purpose: "folder", startPath: "" }],
      ["set_unsaved_changes", { unsaved: true }],
      ["close_window", {}],
    ]);
  });

  it.each([
    ["a chooser answer without a path", (c: ReturnType<typeof createCommandClient>) => c.choosePath("open", ""), {}, "At path: path -- Expected a string, but received: undefined"],
    ["an empty answer with a member", (c: ReturnType<typeof createCommandClient>) => c.closeWindow(), { closed: true }, "At path: closed -- Expected a value of type `never`, but received: `true`"],
  ])("reject %s", async (_name, send, answer, message) => {
    expect(await failureOf(send(clientAnswering(answer).client))).toBe(message);
  });
});
