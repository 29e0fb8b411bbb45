import { describe, expect, it } from "vitest";
import { EditorStore, initialEditorState } from "../store/editorStore";
import { fakeHost } from "../testing/fakeHost";

const PATH = "/home/u/taxes/return.txt";
const TEXT = "Title:  Sample\nL1  5 ;\n";
const FINISHED = `The last save of ${PATH} was cut short; Velltax has now finished it.`;
const KEPT = "/home/u/taxes/return.txt.unfinished-save";
const SET_ASIDE = `The last save of ${PATH} was cut short and could not be finished: the file was changed by another program since, or the save's record is damaged. The file is shown as it is now; the text that save was writing is kept in ${KEPT}.`;

// A read of the file that finished (or had to give up) a save cut short when Velltax was last killed.
describe("a load that found a save cut short", () => {
  it.each([
    { load: "start-up", unfinished: "completed", notice: `Opened ${PATH}. ${FINISHED}`, error: "" },
    { load: "start-up", unfinished: "set_aside", notice: `Opened ${PATH}.`, error: SET_ASIDE },
    { load: "load", unfinished: "completed", notice: `Loaded ${PATH}. It has no Title: line, so the form stays US 1040. ${FINISHED}`, error: "" },
    { load: "load", unfinished: undefined, notice: `Loaded ${PATH}. It has no Title: line, so the form stays US 1040.`, error: "" },
  ] as const)("$load, $unfinished: tells the user once, beside the load's own words", async ({ load, unfinished, notice, error }) => {
    const host = fakeHost();
    const initial = { ...initialEditorState({ loadPath: PATH }, new Map(), new Map([["us-1040", PATH]])) };
    const store = new EditorStore(host.client, initial, () => 0);
    const done = load === "start-up" ? store.startUp() : store.loadFile();
    expect([host.next().command, host.next().args]).toEqual(["read_text_file", { path: PATH }]);
    const content = load === "start-up" ? TEXT : "L1 5\n";
    const told = unfinished === "set_aside" ? { unfinished_save: unfinished, kept_as: KEPT } : unfinished ? { unfinished_save: unfinished } : {};
    await host.next().answer({ content, stamp: "1:2:3:4", ...told });
    await done;
    const state = store.getState();
    expect([state.templateText, state.filePath, state.fileStamp, state.notice, state.error]).toEqual([content, PATH, "1:2:3:4", notice, error]);
  });
});
