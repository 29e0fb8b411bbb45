import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorStore, initialEditorState, isEdited, type EditorState } from "./editorStore";
import { fakeHost, type FakeHost } from "../testing/fakeHost";
import { keepUnsavedText } from "./keptText";
import { watchFileOnDisk } from "./fileWatch";
import { questionText } from "./questions";
import { CommandFailure } from "../platform/invoke";

const SAVED = "Title:  US 1040 Individual Income Tax Return 2025\nL1  ;\n";
const EDITED = SAVED.replace("L1  ;", "L1  500;");
const THEIRS = SAVED.replace("L1  ;", "L1  9;");
const PATH = "/home/u/taxes/return.txt";
const REFUSED = `${PATH} was changed by another program since you opened it.`;

function setUp(changes: Partial<EditorState> = {}) {
  const host = fakeHost();
  const initial: EditorState = {
    ...initialEditorState({}, new Map()),
    templateText: EDITED, savedText: SAVED, filePath: PATH, savePath: PATH, fileStamp: "1:2:30:400",
    ...changes,
  };
  const store = new EditorStore(host.client, initial, () => 0);
  return { host, store, state: () => store.getState() };
}

const sent = (host: FakeHost) => host.requests.map((r) => [r.command, r.args]);
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const missing = (host: FakeHost) => host.next().fail(new CommandFailure(`Could not read file ${PATH}: No such file or directory (os error 2)`, "not_found"));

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
    await host.next().answer({ stamp: "1:9:31:401" });
    expect(state().question).toEqual({ kind: "changedOnDisk", name: "return.txt" });
    store.answer("cancel");
    await computing;
    expect(sent(host).map(([c]) => c)).toEqual(["file_stamp"]);
  });

  it("runs at once on the version it holds, then holds the version the run saved", async () => {
    const { host, store, state } = setUp();
    const computing = store.computeTax();
    await host.next().answer({ stamp: "1:2:30:400" });
    expect(sent(host).at(-1)?.[0]).toBe("run_solver_on_file");
    await host.next().answer(solved);
    expect(sent(host).at(-1)).toEqual(["file_stamp", { path: PATH }]);
    await host.next().answer({ stamp: "1:6:33:800" });
    await computing;
    expect([state().fileStamp, state().savedText, state().question]).toEqual(["1:6:33:800", EDITED, null]);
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
});

describe("the unsaved text the host keeps", () => {
  afterEach(() => vi.useRealTimers());

  it("is handed over a moment after the last change, and taken back once nothing is unsaved", async () => {
    vi.useFakeTimers();
    const { host, store } = setUp({ templateText: SAVED });
    const stop = keepUnsavedText(store, host.client, 500);
    store.setTemplateText(EDITED);
    store.setTemplateText(EDITED + "L2 ;\n");
    vi.advanceTimersByTime(499);
    expect(sent(host)).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent(host)).toEqual([["keep_working_text", { text: EDITED + "L2 ;\n", path: PATH }]]);
    store.setTemplateText(SAVED);
    vi.advanceTimersByTime(500);
    stop();
    store.setTemplateText(EDITED);
    vi.advanceTimersByTime(500);
    expect(sent(host).slice(1)).toEqual([["keep_working_text", { text: null, path: "" }]]);
  });

  it.each([
    { choice: "restore", restored: true },
    { choice: "discard", restored: false },
  ] as const)("is offered back after a crash; $choice", async ({ choice, restored }) => {
    // The page came back and loaded the return's file as it is on disk.
    const { host, store, state } = setUp({ templateText: SAVED });
    const offering = store.offerKeptText();
    expect(sent(host)).toEqual([["take_kept_text", {}]]);
    await host.next().answer({ text: EDITED, path: PATH });
    expect(questionText(state().question!)).toBe("Velltax closed unexpectedly; your unsaved text was kept. Restore it?");
    store.answer(choice);
    await offering;
    if (restored) {
      expect([state().templateText, state().filePath, state().fileStamp, isEdited(state())]).toEqual([EDITED, PATH, "1:2:30:400", true]);
      expect(state().notice).toBe("Restored your unsaved text.");
    } else {
      expect([state().templateText, isEdited(state())]).toEqual([SAVED, false]);
      expect(sent(host).at(-1)).toEqual(["keep_working_text", { text: null, path: "" }]);
    }
  });

  it("a text of another file is restored over that file as it is on disk", async () => {
    const { host, store, state } = setUp({ templateText: "", savedText: "", filePath: "", savePath: "", fileStamp: null });
    const offering = store.offerKeptText();
    await host.next().answer({ text: EDITED, path: PATH });
    store.answer("restore");
    await settle();
    expect(sent(host).at(-1)).toEqual(["read_text_file", { path: PATH }]);
    await host.next().answer({ content: SAVED, stamp: "5:5:5:5" });
    await offering;
    expect([state().templateText, state().savedText, state().savePath, state().fileStamp]).toEqual([EDITED, SAVED, PATH, "5:5:5:5"]);
  });

  it("nothing kept asks nothing", async () => {
    const { host, store, state } = setUp();
    const offering = store.offerKeptText();
    await host.next().answer({ text: null, path: null });
    await offering;
    expect(state().question).toBe(null);
  });
});
