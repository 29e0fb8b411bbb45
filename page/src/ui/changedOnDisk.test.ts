import { afterEach, describe, expect, it, vi } from "vitest";
import { isEdited, type EditorState } from "../store/editorStore";
import type { FakeHost } from "../testing/fakeHost";
import { editorStoreOn } from "../testing/editorStore";
import { keepUnsavedText } from "./keptText";
import { FILE_CHANGED_EVENT, watchFileOnDisk, watchOpenFile } from "./fileWatch";
import { questionText } from "./questions";
import { CommandFailure } from "../platform/invoke";

const SAVED = "Title:  US 1040 Individual Income Tax Return 2025\nL1  ;\n";
const EDITED = SAVED.replace("L1  ;", "L1  500;");
const THEIRS = SAVED.replace("L1  ;", "L1  9;");
const PATH = "/home/u/taxes/return.txt";
const REFUSED = `${PATH} was changed by another program since you opened it.`;

function setUp(changes: Partial<EditorState> = {}) {
  return editorStoreOn({ templateText: EDITED, savedText: SAVED, filePath: PATH, savePath: PATH, fileStamp: "1:2:30:400", ...changes });
}

const sent = (host: FakeHost) => host.requests.map((r) => [r.command, r.args]);
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const missingAt = (host: FakeHost, path: string) =>
  host.next().fail(new CommandFailure(`Could not read file ${path}: No such file or directory (os error 2)`, "not_found"));
const missing = (host: FakeHost) => missingAt(host, PATH);

describe("a save over a file another program changed", () => {
  it("is written only over the version the page holds, and keeps the stamp of what it wrote", async () => {
    const { host, store, state } = setUp();
    const saving = store.save();
    await host.next().answer({ content: SAVED, stamp: "1:2:30:400" });
    expect(sent(host).at(-1)).toEqual(["write_text_file", { path: PATH, content: EDITED, expectedStamp: "1:2:30:400" }]);
    await host.next().answer({ path: PATH, stamp: "1:3:33:500" });
    expect(await saving).toBe(true);
    expect([state().fileStamp, isEdited(state()), state().question]).toEqual(["1:3:33:500", false, null]);
  });

  it.each([
    { choice: "cancel", written: false, text: EDITED, stamp: "1:2:30:400", notice: "" },
    { choice: "overwrite", written: true, text: EDITED, stamp: "1:4:33:600", notice: `Saved ${PATH}.` },
    { choice: "reload", written: false, text: THEIRS, stamp: "1:5:33:700", notice: `Reloaded ${PATH}.` },
  ] as const)("asks, and $choice does what it says", async ({ choice, written, text, stamp, notice }) => {
    const { host, store, state } = setUp();
    const saving = store.save();
    await missing(host);
    await host.next().fail(REFUSED);
    expect(state().question).toEqual({ kind: "changedOnDisk", name: "return.txt" });
    expect(questionText(state().question!)).toBe("return.txt was changed by another program since you opened it.");
    store.answer(choice);
    await settle();
    if (choice === "overwrite") {
      // No stamp expected: the user said to write over whatever is there.
      expect(sent(host).at(-1)).toEqual(["write_text_file", { path: PATH, content: EDITED }]);
      await host.next().answer({ path: PATH, stamp });
    }
    if (choice === "reload") {
      expect(sent(host).at(-1)).toEqual(["read_text_file", { path: PATH }]);
      await host.next().answer({ content: THEIRS, stamp });
    }
    expect(await saving).toBe(written);
    expect(host.pending()).toBe(0);
    expect([state().templateText, state().fileStamp, state().notice, state().error]).toEqual([text, stamp, notice, ""]);
    expect(isEdited(state())).toBe(choice === "cancel");
  });

  it("another failure of the save is shown as it is, with no question", async () => {
    const { host, store, state } = setUp();
    const saving = store.save();
    await missing(host);
    await host.next().fail(`Could not write file ${PATH}: Permission denied (os error 13)`);
    expect(await saving).toBe(false);
    expect([state().question, state().error]).toEqual([null, `Could not write file ${PATH}: Permission denied (os error 13)`]);
  });

  it("a save to another path expects no version", async () => {
    const { host, store } = setUp({ savePath: "/home/u/copy.txt" });
    const saving = store.save();
    await host.next().fail(new CommandFailure("Could not read file /home/u/copy.txt: No such file or directory (os error 2)", "not_found"));
    expect(sent(host).at(-1)).toEqual(["write_text_file", { path: "/home/u/copy.txt", content: EDITED }]);
    await host.next().answer({ path: "/home/u/copy.txt", stamp: "9:9:9:9" });
    await saving;
  });
});

describe("Compute tax on a file another program changed", () => {
  const solved = { status_code: 0, stdout: "", stderr: "", output_path: "/o", output_text: "" };

  it("asks before the run saves; Cancel runs nothing", async () => {
    const { host, store, state } = setUp();
    const computing = store.computeTax();
    expect(sent(host)).toEqual([["file_stamp", { path: PATH }]]);
    // Busy from the click on: no idle moment before the first step has answered.
    expect(state().busyState).toBe("running");
    await host.next().answer({ stamp: "1:9:31:401" });
    // The question is asked with the page idle.
    expect([state().question, state().busyState]).toEqual([{ kind: "changedOnDisk", name: "return.txt" }, "idle"]);
    store.answer("cancel");
    await computing;
    expect(sent(host).map(([c]) => c)).toEqual(["file_stamp"]);
    expect(state().busyState).toBe("idle");
  });

  it("runs at once on the version it holds, then holds the version the run saved", async () => {
    const { host, store, state } = setUp();
    const computing = store.computeTax();
    await host.next().answer({ stamp: "1:2:30:400" });
    expect([sent(host).at(-1)?.[0], state().busyState]).toEqual(["run_solver_on_file", "running"]);
    await host.next().answer(solved);
    expect(sent(host).at(-1)).toEqual(["file_stamp", { path: PATH }]);
    await host.next().answer({ stamp: "1:6:33:800" });
    await computing;
    expect([state().fileStamp, state().savedText, state().question]).toEqual(["1:6:33:800", EDITED, null]);
  });
});

describe("Compute tax writes only over the version the page holds", () => {
  const solved = { status_code: 0, stdout: "", stderr: "", output_path: "/o", output_text: "", file_stamp: "1:8:33:900" };
  const changed = () => new CommandFailure(REFUSED, "changed");

  // Another program changes the file after the look before the run: the host refuses the run's save.
  async function refusedRun() {
    const setup = setUp({ templateText: SAVED, savedText: SAVED });
    const computing = setup.store.computeTax();
    await setup.host.next().answer({ stamp: "1:2:30:400" });
    expect(sent(setup.host).at(-1)).toEqual([
      "run_solver_on_file",
      { otsRoot: "__bundled__", solverName: "taxsolve_US_1040_2025", path: PATH, content: SAVED, expectedStamp: "1:2:30:400" },
    ]);
    await setup.host.next().fail(changed());
    expect(setup.state().question).toEqual({ kind: "changedOnDisk", name: "return.txt" });
    return { ...setup, computing };
  }

  it("asks as a save asks; Cancel runs nothing more and leaves the file to the other program", async () => {
    const { host, store, state, computing } = await refusedRun();
    store.answer("cancel");
    await computing;
    expect(host.pending()).toBe(0);
    expect([state().result, state().error, state().fileStamp]).toEqual([null, "", "1:2:30:400"]);
  });

  it("Overwrite runs again over whatever is there and holds the version that run saved", async () => {
    const { host, store, state, computing } = await refusedRun();
    store.answer("overwrite");
    await settle();
    expect(sent(host).at(-1)).toEqual(["run_solver_on_file", { otsRoot: "__bundled__", solverName: "taxsolve_US_1040_2025", path: PATH, content: SAVED }]);
    await host.next().answer(solved);
    await computing;
    // The host's answer carries the stamp of what it wrote: no second look.
    expect([host.pending(), state().fileStamp, state().notice]).toEqual([0, "1:8:33:900", "Solver completed."]);
  });

  it("Reload reads the file as the other program left it and runs nothing", async () => {
    const { host, store, state, computing } = await refusedRun();
    store.answer("reload");
    await settle();
    expect(sent(host).at(-1)).toEqual(["read_text_file", { path: PATH }]);
    await host.next().answer({ content: THEIRS, stamp: "1:5:33:700" });
    await computing;
    expect([host.pending(), state().templateText, state().fileStamp, state().result]).toEqual([0, THEIRS, "1:5:33:700", null]);
  });
});

describe("Compute tax on one of OpenTaxSolver's own files", () => {
  const TEMPLATE = "/opt/ots/tax_form_files/US_1040/US_1040_template.txt";
  const solved = { status_code: 0, stdout: "", stderr: "", output_path: "/o", output_text: "" };
  const start = () => setUp({ otsRoot: "/opt/ots", templateText: EDITED, savedText: SAVED, filePath: TEMPLATE, savePath: TEMPLATE, fileStamp: null });

  it.each([
    ["cancel", []],
    ["compute", ["run_solver_on_file"]],
  ] as const)("asks before a run writes over it; %s", async (choice, commands) => {
    const { host, store, state } = start();
    const computing = store.computeTax();
    expect(state().question).toEqual({ kind: "otsFileRun", subject: "US_1040_template.txt" });
    expect(questionText(state().question!)).toMatch(/^US_1040_template\.txt is one of OpenTaxSolver's own files/);
    expect(host.pending()).toBe(0);
    store.answer(choice);
    await settle();
    expect(sent(host).map(([command]) => command)).toEqual(commands);
    if (commands.length > 0) await host.next().answer(solved);
    await computing;
  });

  it("Save as saves a copy of the user's own first, and computes that copy", async () => {
    const { host, store, state } = start();
    const computing = store.computeTax();
    store.answer("saveAs");
    await settle();
    expect(sent(host).at(-1)).toEqual(["choose_path", { purpose: "save", startPath: "~/US_1040_template.txt" }]);
    await host.next().answer({ path: "/home/u/mine.txt" });
    await missingAt(host, "/home/u/mine.txt");
    await host.next().answer({ path: "/home/u/mine.txt", stamp: "2:1:1:1" });
    await settle();
    // The copy is the open file now: the run saves and computes it, not the template.
    expect(state().filePath).toBe("/home/u/mine.txt");
    await host.next().answer({ stamp: "2:1:1:1" });
    expect(sent(host).at(-1)).toEqual([
      "run_solver_on_file",
      { otsRoot: "/opt/ots", solverName: "taxsolve_US_1040_2025", path: "/home/u/mine.txt", content: EDITED, expectedStamp: "2:1:1:1" },
    ]);
    await host.next().answer({ ...solved, file_stamp: "2:1:1:1" });
    await computing;
    expect(sent(host).some(([, args]) => (args as { path?: string }).path === TEMPLATE)).toBe(false);
  });
});

describe("a change noticed while the file is open", () => {
  afterEach(() => vi.useRealTimers());

  it("is told in the banner once, and not for the page's own save", async () => {
    const { host, store, state } = setUp();
    const looking = store.checkFileOnDisk();
    await host.next().answer({ stamp: "1:2:30:400" });
    await looking;
    expect(state().error).toBe("");

    const again = store.checkFileOnDisk();
    await host.next().answer({ stamp: "1:7:40:900" });
    await again;
    expect(state().error).toBe("return.txt was changed by another program since you opened it.");
    await store.checkFileOnDisk();
    expect(host.pending()).toBe(0);

    // A look answered while a save runs is about a version on its way out: nothing is said.
    const fresh = setUp();
    const look = fresh.store.checkFileOnDisk();
    const saving = fresh.store.save();
    await fresh.host.requests[0].answer({ stamp: "1:8:1:1" });
    await look;
    expect(fresh.state().error).toBe("");
    void saving;
  });

  it("is looked for when the window gets the focus and every few seconds", () => {
    vi.useFakeTimers();
    const checkFileOnDisk = vi.fn(async () => {});
    const stop = watchFileOnDisk({ checkFileOnDisk }, window, 5000);
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(10000);
    stop();
    vi.advanceTimersByTime(10000);
    window.dispatchEvent(new Event("focus"));
    expect(checkFileOnDisk).toHaveBeenCalledTimes(3);
  });

  it("is looked for at once when the host says the watched file changed, and said once for two looks", async () => {
    const { host, store, state } = setUp();
    const stop = watchFileOnDisk(store, window, 60000);
    window.dispatchEvent(new Event(FILE_CHANGED_EVENT));
    window.dispatchEvent(new Event("focus"));
    expect(sent(host)).toEqual([["file_stamp", { path: PATH }], ["file_stamp", { path: PATH }]]);
    let updates = 0;
    store.subscribe(() => updates++);
    await host.next().answer({ stamp: "1:7:40:900" });
    expect([state().error, updates]).toEqual(["return.txt was changed by another program since you opened it.", 1]);
    await host.next().answer({ stamp: "1:7:40:900" });
    stop();
    expect(updates).toBe(1);
  });

  it("tells the host which file to watch whenever the open file changes", async () => {
    const { host, store } = setUp({ templateText: "", savedText: "", filePath: "", savePath: "", fileStamp: null });
    const watchFile = vi.fn(async () => ({ watching: true }));
    const stop = watchOpenFile(store, { watchFile });
    store.setLoadPath(PATH);
    const loading = store.loadFile();
    await host.next().answer({ content: "L1 5\n", stamp: "1:3:33:500" });
    await loading;
    store.setTemplateText("L1 6\n");
    stop();
    expect(watchFile.mock.calls).toEqual([[""], [PATH]]);
  });
});
