import { describe, expect, it } from "vitest";
import { isEdited, type EditorStore, type EditorState } from "../store/editorStore";
import { type FakeHost } from "../testing/fakeHost";
import { editorStoreOn } from "../testing/editorStore";
import { parseTemplate } from "../model/template";
import { findForm } from "../model/catalogue";
import { PAUSE_MS } from "../model/undoHistory";
import { guardUnsavedWork } from "./unsavedGuard";
import { CommandFailure } from "../platform/invoke";

const SAVED = "Title:  US Federal 1040 Tax Form - 2025\nL1  ;  { Wages }\nL2  ;  { Interest }\n";
const EDITED = SAVED.replace("L1  ;", "L1  500;");
const CA_FILE = "Title:  CA Form 540 California Resident Income Tax Return 2025\nL1 ;\n";
const MISSING = (path: string) => new CommandFailure(`Could not read file ${path}: No such file or directory (os error 2)`, "not_found");

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function setUp(changes: Partial<EditorState> = {}) {
  let time = 0;
  const clock = { advance: (ms: number) => void (time += ms) };
  return { ...editorStoreOn({ templateText: SAVED, savedText: SAVED, ...changes }, { now: () => time }), clock };
}

const field = (text: string, key: string) => parseTemplate(text).find((f) => f.key === key)!;
const sent = (host: FakeHost) => host.requests.map((r) => [r.command, r.args]);

describe("edited state", () => {
  it("is set by an edit and cleared by undoing it, by a save and by a load", async () => {
    const { host, store, state } = setUp({ savePath: "out.txt" });
    expect(isEdited(state())).toBe(false);
    store.editField(field(SAVED, "L1"), "500");
    expect(isEdited(state())).toBe(true);
    store.undo();
    expect([state().templateText, isEdited(state())]).toEqual([SAVED, false]);

    store.setTemplateText(EDITED);
    const saving = store.saveFile();
    await host.next().fail(MISSING("out.txt"));
    // Typed while the save runs: not part of what is saved.
    store.setTemplateText(EDITED + "L3 ;\n");
    await host.next().answer({ path: "out.txt" });
    await saving;
    expect([state().savedText, isEdited(state())]).toEqual([EDITED, true]);

    store.setTemplateText(EDITED);
    expect(isEdited(state())).toBe(false);
  });

  it("tells the host each time it changes, and only then", async () => {
    const { host, store } = setUp();
    const stop = guardUnsavedWork(store, host.client);
    store.setTemplateText(EDITED);
    store.setTemplateText(EDITED + " ");
    store.setTemplateText(SAVED);
    store.setTemplateText(EDITED);
    stop();
    store.setTemplateText(SAVED);
    expect(sent(host)).toEqual([
      ["set_unsaved_changes", { unsaved: false, fileName: "US 1040" }],
      ["set_unsaved_changes", { unsaved: true, fileName: "US 1040" }],
      ["set_unsaved_changes", { unsaved: false, fileName: "US 1040" }],
      ["set_unsaved_changes", { unsaved: true, fileName: "US 1040" }],
    ]);
  });
});

// Each action that replaces the working text (or ends the window), and the command it goes on with.
const actions = [
  { name: "choosing another form", act: (s: EditorStore) => s.selectForm("ca-540"), goOn: ["read_template", { otsRoot: "__bundled__", templatePath: "tax_form_files/CA_540/CA_540_2025_template.txt", titlePhrase: "CA State Tax Form 540 - 2025" }] },
  { name: "Blank template", act: (s: EditorStore) => s.loadTemplate(), goOn: ["read_template", { otsRoot: "__bundled__", templatePath: "tax_form_files/US_1040/US_1040_template.txt", titlePhrase: "US Federal 1040 Tax Form - 2025" }] },
  { name: "loading a file", act: (s: EditorStore) => s.loadFile(), goOn: ["read_text_file", { path: "in.txt" }] },
  { name: "closing the window", act: (s: EditorStore) => s.close(), goOn: ["close_window", {}] },
] as const;

describe.each(actions)("$name with unsaved changes", ({ act, goOn }) => {
  const edited = { templateText: EDITED, loadPath: "in.txt", savePath: "out.txt", filePath: "out.txt" };

  it("asks, and on Cancel keeps everything and sends nothing", async () => {
    const { host, store, state } = setUp(edited);
    const before = state();
    const done = act(store);
    expect(state().question).toEqual({ kind: "unsaved", subject: "out.txt" });
    store.answer("cancel");
    await done;
    expect(state()).toEqual(before);
    expect(host.requests).toEqual([]);
  });

  it("on Discard goes on without saving", async () => {
    const { host, store } = setUp(edited);
    act(store);
    store.answer("discard");
    await settle();
    expect(sent(host)).toEqual([goOn]);
  });

  it("on Save writes the text to its file, then goes on", async () => {
    const { host, store, state } = setUp(edited);
    act(store);
    store.answer("save");
    await settle();
    await host.next().fail(MISSING("out.txt"));
    await host.next().answer({ path: "out.txt" });
    expect(sent(host)).toEqual([
      ["read_text_file", { path: "out.txt" }],
      ["write_text_file", { path: "out.txt", content: EDITED }],
      goOn,
    ]);
    expect(state().savedText).toBe(EDITED);
  });

  it("on Save that fails shows why and goes no further", async () => {
    const { host, store, state } = setUp(edited);
    const done = act(store);
    store.answer("save");
    await settle();
    await host.next().fail(MISSING("out.txt"));
    await host.next().fail("Could not write file out.txt: Permission denied (os error 13)");
    await done;
    expect(host.requests.map((r) => r.command)).toEqual(["read_text_file", "write_text_file"]);
    expect(state()).toMatchObject({ templateText: EDITED, selectedFormId: "us-1040", error: "Could not write file out.txt: Permission denied (os error 13)" });
  });

  it("goes on without a question when nothing is unsaved", async () => {
    const { host, store, state } = setUp({ ...edited, templateText: SAVED });
    act(store);
    await settle();
    expect(state().question).toBeNull();
    expect(sent(host)).toEqual([goOn]);
  });
});

describe("saving", () => {
  it("asks for a path when there is none; a cancelled chooser saves nothing and stops the action", async () => {
    const { host, store, state } = setUp({ templateText: EDITED });
    const done = store.selectForm("ca-540");
    store.answer("save");
    await settle();
    expect(sent(host)).toEqual([["choose_path", { purpose: "save", startPath: "~/US_1040_2025.txt" }]]);
    await host.next().answer({ path: null });
    await done;
    expect(host.pending()).toBe(0);
    expect(state()).toMatchObject({ selectedFormId: "us-1040", savePath: "", templateText: EDITED });
  });

  it("Save as fills the save path with the chosen file and saves there, remembering it for the form", async () => {
    const { host, store, state } = setUp({ templateText: EDITED, savePath: "old.txt", selectedFormId: "us-1040" });
    const done = store.saveAs();
    expect(host.next().args).toEqual({ purpose: "save", startPath: "old.txt" });
    await host.next().answer({ path: "/home/u/my1040.txt" });
    expect(state().savePath).toBe("/home/u/my1040.txt");
    await host.next().fail(MISSING("/home/u/my1040.txt"));
    await host.next().answer({ path: "/home/u/my1040.txt" });
    expect(await done).toBe(true);
    expect(state()).toMatchObject({
      filePath: "/home/u/my1040.txt", savedText: EDITED, notice: "Saved /home/u/my1040.txt.",
      formFiles: new Map([["us-1040", "/home/u/my1040.txt"]]),
    });
  });

  it.each([
    ["Replace writes over it", "replace", true],
    ["Cancel keeps it", "cancel", false],
  ] as const)("over another form's file asks first: %s", async (_name, choice, written) => {
    const { host, store, state } = setUp({ templateText: EDITED, savePath: "ca.txt" });
    const done = store.saveFile();
    expect(host.next().args).toEqual({ path: "ca.txt" });
    await host.next().answer({ content: CA_FILE });
    expect(state().question).toEqual({ kind: "otherForm", subject: "ca.txt" });
    store.answer(choice);
    await settle();
    if (written) await host.next().answer({ path: "ca.txt" });
    await done;
    expect(host.requests.map((r) => r.command)).toEqual(written ? ["read_text_file", "write_text_file"] : ["read_text_file"]);
    expect(state()).toMatchObject({ busyState: "idle", question: null, savedText: written ? EDITED : SAVED, filePath: written ? "ca.txt" : "" });
  });

  describe("over a file in the OpenTaxSolver folder's tax_form_files/", () => {
    const checked = {
      otsRoot: "__bundled__",
      folderCheck: { otsRoot: "__bundled__", facts: { path: "/opt/ots", hasTemplates: true, hasBin: true, formsReady: 22 }, failure: "" },
    };
    const template = "/opt/ots/tax_form_files/US_1040/example_1040.txt";

    it.each([
      ["the checked folder", { ...checked, savePath: template }, template],
      ["a typed folder, written another way", { otsRoot: "/home/u/ots/", savePath: "/home/u/ots//tax_form_files/./US_1040/a.txt" }, "/home/u/ots//tax_form_files/./US_1040/a.txt"],
    ])("in %s asks first, and Cancel writes nothing", async (_name, changes, path) => {
      const { host, store, state } = setUp({ templateText: EDITED, ...changes });
      const done = store.saveFile();
      expect(state().question).toEqual({ kind: "otsFile", subject: path.slice(path.lastIndexOf("/") + 1) });
      store.answer("cancel");
      await done;
      expect(host.requests).toEqual([]);
      expect(state().savedText).toBe(SAVED);
    });

    it("Save as offers the same name in the home folder and saves there", async () => {
      const { host, store, state } = setUp({ templateText: EDITED, ...checked, savePath: template });
      const done = store.saveFile();
      store.answer("saveAs");
      await settle();
      expect(sent(host)).toEqual([["choose_path", { purpose: "save", startPath: "~/example_1040.txt" }]]);
      await host.next().answer({ path: "/home/u/example_1040.txt" });
      await host.next().fail(MISSING("/home/u/example_1040.txt"));
      expect(host.next().args).toEqual({ path: "/home/u/example_1040.txt", content: EDITED });
      await host.next().answer({ path: "/home/u/example_1040.txt" });
      await done;
      expect(state()).toMatchObject({ savedText: EDITED, filePath: "/home/u/example_1040.txt", loadPath: "/home/u/example_1040.txt" });
    });

    it("Replace it writes over the file; a file outside tax_form_files/ is written without asking", async () => {
      const { host, store, state } = setUp({ templateText: EDITED, ...checked, savePath: template });
      const done = store.saveFile();
      store.answer("replace");
      await settle();
      await host.next().fail(MISSING(template));
      await host.next().answer({ path: template });
      await done;
      expect(state().savedText).toBe(EDITED);
      store.setTemplateText(SAVED);
      store.setSavePath("/opt/ots/my_returns/a.txt");
      store.saveFile();
      expect([state().question, host.next().command]).toEqual([null, "read_text_file"]);
    });
  });

  it("writes over the same form's file, or a file it cannot read, without asking", async () => {
    const { host, store, state } = setUp({ templateText: EDITED, savePath: "a.txt" });
    store.saveFile();
    // Filled in and named after its owner: still this form's file, as the solver sees it.
    await host.next().answer({ content: SAVED.replace("L2  ;", "L2  9;").replace("2025\n", "2025 -- Ada  Lovelace\n") });
    expect(host.next().command).toBe("write_text_file");
    await host.next().answer({ path: "a.txt" });
    store.setSavePath("b.txt");
    store.saveFile();
    await host.next().fail("Could not read file b.txt: Permission denied (os error 13)");
    expect([host.next().command, state().question]).toEqual(["write_text_file", null]);
  });
});

describe("each form's own file", () => {
  const files = new Map([["ca-540", "/home/u/ca.txt"]]);

  it("choosing a form with a file opens that file", async () => {
    const { host, store, state } = setUp({ formFiles: files, savePath: "typed.txt" });
    store.selectForm("ca-540");
    expect(sent(host)).toEqual([["read_text_file", { path: "/home/u/ca.txt" }]]);
    await host.next().answer({ content: CA_FILE });
    expect(state()).toMatchObject({
      selectedFormId: "ca-540", templateText: CA_FILE, savedText: CA_FILE, filePath: "/home/u/ca.txt",
      savePath: "/home/u/ca.txt", inputFileName: "CA_540_2025.txt", notice: "Opened /home/u/ca.txt.", error: "",
    });
  });

  it.each([
    ["a missing file quietly", MISSING("/home/u/ca.txt"), ""],
    [
      "an unreadable file with its reason",
      new CommandFailure("Could not read file /home/u/ca.txt: Permission denied (os error 13)", "permission_denied"),
      "Could not read file /home/u/ca.txt: Permission denied (os error 13)",
    ],
    // Only the code tells a missing file: a text that merely reads like one is shown.
    ["a failure that only reads like a missing file", "Could not read file /home/u/ca.txt: No such file or directory (os error 2)", "Could not read file /home/u/ca.txt: No such file or directory (os error 2)"],
  ])("opens the blank template in place of %s", async (_name, failure, error) => {
    const { host, store, state } = setUp({ formFiles: files, savePath: "/home/u/my1040.txt", filePath: "/home/u/my1040.txt" });
    store.selectForm("ca-540");
    await host.next().fail(failure);
    expect(host.next().args).toEqual({ otsRoot: "__bundled__", templatePath: "tax_form_files/CA_540/CA_540_2025_template.txt", titlePhrase: "CA State Tax Form 540 - 2025" });
    await host.next().answer({ content: "CA blank\n" });
    expect(state()).toMatchObject({
      templateText: "CA blank\n", filePath: "", savePath: "", notice: "Loaded California 540 template.", error,
      formFiles: files,
    });
  });

  it("a form without a file opens its blank template, which no save path points at", async () => {
    const { host, store, state } = setUp({ formFiles: files, savePath: "/home/u/my1040.txt", filePath: "/home/u/my1040.txt" });
    store.selectForm("ny-it201");
    await host.next().answer({ content: "NY\n" });
    expect(state()).toMatchObject({ templateText: "NY\n", filePath: "", savePath: "" });
  });

  it("start-up opens the initial form's file", async () => {
    const { host, store, state } = setUp({ templateText: "", savedText: "", selectedFormId: "ca-540", formFiles: files });
    store.startUp();
    await host.next().answer({ content: CA_FILE });
    expect(state()).toMatchObject({ templateText: CA_FILE, notice: "Opened /home/u/ca.txt.", activeTab: "wizard" });
  });

  it("a loaded file becomes the selected form's file", async () => {
    const { host, store, state } = setUp({ formFiles: files, loadPath: "~/returns/my1040.txt" });
    const done = store.loadFile();
    await host.next().answer({ content: SAVED });
    // The form follows the file's title: the templates are read to compare.
    while (host.pending() > 0) {
      expect(host.next().command).toBe("read_template");
      await host.next().answer({ content: host.next().args.templatePath === findForm("us-1040").templatePath ? SAVED : "Title: Other\n" });
    }
    await done;
    expect([...state().formFiles]).toEqual([["ca-540", "/home/u/ca.txt"], ["us-1040", "~/returns/my1040.txt"]]);
  });
});

describe("file choosers", () => {
  it.each([
    ["the load path, when typed", { loadPath: "~/in.txt", filePath: "/a/b.txt" }, "~/in.txt"],
    ["the working text's file", { filePath: "/a/b.txt" }, "/a/b.txt"],
    ["the folder of the form's template in the checked folder", { folderCheck: { otsRoot: "__bundled__", facts: { path: "/opt/velltax/ots", hasTemplates: true, hasBin: true, formsReady: 22 }, failure: "" } }, "/opt/velltax/ots/tax_form_files/US_1040/"],
    ["the folder of the form's template in a typed folder", { otsRoot: "~/OpenTaxSolver2025/" }, "~/OpenTaxSolver2025/tax_form_files/US_1040/"],
    ["the home folder", {}, "~/"],
  ])("the load chooser starts at %s, and the chosen file fills the path and loads", async (_name, changes, startPath) => {
    const { host, store, state } = setUp(changes);
    store.chooseFileToLoad();
    expect(host.next().args).toEqual({ purpose: "open", startPath });
    await host.next().answer({ path: "/home/u/x.txt" });
    expect(state().loadPath).toBe("/home/u/x.txt");
    expect([host.next().command, host.next().args]).toEqual(["read_text_file", { path: "/home/u/x.txt" }]);
  });

  it("a cancelled chooser changes nothing; one that fails says why", async () => {
    const { host, store, state } = setUp({ loadPath: "in.txt", otsRoot: "/opt/ots" });
    const load = store.chooseFileToLoad();
    await host.next().answer({ path: null });
    await load;
    const folder = store.chooseOtsFolder();
    expect(host.next().args).toEqual({ purpose: "folder", startPath: "/opt/ots", title: "OpenTaxSolver folder" });
    await host.next().fail("Unknown command: choose_path");
    await folder;
    expect(state()).toMatchObject({ loadPath: "in.txt", otsRoot: "/opt/ots", error: "Unknown command: choose_path" });
    expect(host.pending()).toBe(0);
  });

  it("the folder chooser starts in the home folder for the shipped copy and fills the folder", async () => {
    const { host, store, state } = setUp();
    const done = store.chooseOtsFolder();
    expect(host.next().args).toEqual({ purpose: "folder", startPath: "~/", title: "OpenTaxSolver folder" });
    await host.next().answer({ path: "/opt/OpenTaxSolver2025" });
    // The chosen folder is checked at once; one that cannot be read loads nothing.
    expect(host.next().command).toBe("check_ots_folder");
    await host.next().fail("OpenTaxSolver folder does not exist: /opt/OpenTaxSolver2025");
    await done;
    expect(state().otsRoot).toBe("/opt/OpenTaxSolver2025");
  });
});

describe("closing", () => {
  it("closes at once with nothing unsaved, and shows why when the host cannot", async () => {
    const { host, store, state } = setUp();
    const done = store.close();
    await settle();
    expect(sent(host)).toEqual([["close_window", {}]]);
    await host.next().fail("Unknown command: close_window");
    await done;
    expect(state().error).toBe("Unknown command: close_window");
  });

  it("answers the host's close request", async () => {
    const { host, store } = setUp();
    const stop = guardUnsavedWork(store, host.client);
    window.dispatchEvent(new Event("velltax-close-requested"));
    stop();
    await settle();
    expect(sent(host)).toEqual([["set_unsaved_changes", { unsaved: false, fileName: "US 1040" }], ["close_window", {}]]);
  });

  it("a second question while one is open is cancelled", async () => {
    const { host, store, state } = setUp({ templateText: EDITED });
    const choosing = store.selectForm("ca-540");
    const closing = store.close();
    await closing;
    expect(host.requests).toEqual([]);
    store.answer("discard");
    await settle();
    await host.next().answer({ content: "CA\n" });
    await choosing;
    expect(state()).toMatchObject({ selectedFormId: "ca-540", templateText: "CA\n" });
  });
});

describe("undo in the store", () => {
  it("takes back a field's typing as one step and restores the text byte for byte", () => {
    const { store, state, clock } = setUp();
    for (const value of ["1", "12", "120"]) {
      store.editField(field(state().templateText, "L1"), value);
      clock.advance(200);
    }
    store.editField(field(state().templateText, "L2"), "7");
    clock.advance(PAUSE_MS + 1);
    store.editField(field(state().templateText, "L2"), "75");
    const typed = state().templateText;
    store.undo();
    expect(state().templateText).toBe(SAVED.replace("L1  ;", "L1  120;").replace("L2  ;", "L2  7;"));
    store.undo();
    store.undo();
    expect(state().templateText).toBe(SAVED);
    expect([store.canUndo(), store.canRedo()]).toEqual([false, true]);
    store.redo();
    store.redo();
    store.redo();
    expect(state().templateText).toBe(typed);
  });

  it("a load forgets the steps; a save keeps them", async () => {
    const { host, store } = setUp({ savePath: "out.txt" });
    store.setTemplateText(EDITED);
    store.saveFile();
    await host.next().fail(MISSING("out.txt"));
    await host.next().answer({ path: "out.txt" });
    expect(store.canUndo()).toBe(true);
    store.loadTemplate();
    await host.next().answer({ content: SAVED });
    expect([store.canUndo(), store.canRedo()]).toEqual([false, false]);
  });
});
