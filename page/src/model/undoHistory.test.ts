import { describe, expect, it } from "vitest";
import { MAX_STEPS, PAUSE_MS, UndoHistory } from "./undoHistory";

// Types `edits` as [place, time] pairs, each adding one character, and gives the texts after each undo.
function typeThenUndoAll(edits: [string, number][]): string[] {
  const history = new UndoHistory();
  let text = "";
  edits.forEach(([place, at], index) => {
    const next = text + String.fromCharCode(97 + index);
    history.record(text, next, place, at);
    text = next;
  });
  const seen: string[] = [];
  for (let back = history.undo(text); back !== null; back = history.undo(text)) seen.push((text = back));
  return seen;
}

describe("undo grouping", () => {
  it.each([
    ["keystrokes in one field without a pause are one step", [["f1", 0], ["f1", 300], ["f1", 600]], [""]],
    ["a pause starts a new step", [["f1", 0], ["f1", 100], ["f1", 100 + PAUSE_MS + 1]], ["ab", ""]],
    ["a pause of exactly the limit does not", [["f1", 0], ["f1", PAUSE_MS]], [""]],
    ["another field starts a new step", [["f1", 0], ["f2", 10], ["f2", 20], ["f1", 30]], ["abc", "a", ""]],
    ["the raw text is a place of its own", [["f1", 0], ["raw", 10], ["raw", 20]], ["a", ""]],
  ] as [string, [string, number][], string[]][])("%s", (_name, edits, texts) => {
    expect(typeThenUndoAll(edits)).toEqual(texts);
  });

  it("redo walks forward again, and an edit after an undo drops what could be redone", () => {
    const history = new UndoHistory();
    history.record("", "a", "f1", 0);
    history.record("a", "ab", "f2", 0);
    expect(history.undo("ab")).toBe("a");
    expect(history.undo("a")).toBe("");
    expect(history.undo("")).toBeNull();
    expect(history.redo("")).toBe("a");
    expect([history.canUndo, history.canRedo]).toEqual([true, true]);
    history.record("a", "aX", "f1", 1);
    expect(history.canRedo).toBe(false);
    expect(history.redo("aX")).toBeNull();
    expect(history.undo("aX")).toBe("a");
  });

  it("an edit in the same place right after an undo is a step of its own", () => {
    const history = new UndoHistory();
    history.record("", "a", "f1", 0);
    history.record("a", "ab", "f1", 10);
    history.record("ab", "abc", "f2", 20);
    expect(history.undo("abc")).toBe("ab");
    history.record("ab", "abZ", "f2", 30);
    expect(history.undo("abZ")).toBe("ab");
    expect(history.undo("ab")).toBe("");
  });

  it("ignores an edit that changes nothing, and forgets everything on clear", () => {
    const history = new UndoHistory();
    history.record("x", "x", "f1", 0);
    expect(history.canUndo).toBe(false);
    history.record("x", "y", "f1", 0);
    history.undo("y");
    history.clear();
    expect([history.canUndo, history.canRedo, history.undo("x"), history.redo("x")]).toEqual([false, false, null, null]);
  });

  it("keeps the latest steps when there are more than it holds", () => {
    const history = new UndoHistory();
    for (let i = 0; i <= MAX_STEPS; i++) history.record(String(i), String(i + 1), `f${i}`, 0);
    let text = String(MAX_STEPS + 1);
    let steps = 0;
    for (let back = history.undo(text); back !== null; back = history.undo(text)) (text = back), steps++;
    expect([steps, text]).toEqual([MAX_STEPS, "1"]);
  });
});
