import { afterEach, describe, expect, it, vi } from "vitest";
import fc from "fast-check";
import { EditorView } from "@codemirror/view";
import { createRawEditor, rawEditorState } from "./rawEditor";
import { lineSeparatorFor, outsideChange } from "./rawEdits";

// Texts built from the characters that line handling gets wrong: every kind of line
// end, tabs, NUL, the Unicode line and paragraph separators, and astral characters.
const part = fc.constantFrom("\r\n", "\r", "\n", "\t", "\0", "\u2028", "\u2029", "😀", "𝄞", "L1", " ", ";", "{ x }", "é");
const text = fc.oneof(
  fc.array(part, { maxLength: 30 }).map((parts) => parts.join("")),
  // Texts whose line ends are all CR LF, the case with a separator of two characters.
  fc.array(fc.array(part, { maxLength: 4 }).map((p) => p.join("").replace(/[\r\n]/g, "")), { maxLength: 8 }).map((lines) => lines.join("\r\n")),
  fc.string({ unit: "binary", maxLength: 40 }),
);

const insertion = (t: string) => fc.tuple(fc.constant(t), fc.nat({ max: t.length }), text);

describe("the raw editor gives back exactly the text it holds", () => {
  it("text in, text out", () => {
    fc.assert(fc.property(text, (t) => rawEditorState(t).sliceDoc() === t), { numRuns: 2000 });
  });

  it("after an insertion anywhere that does not split a CR LF pair", () => {
    fc.assert(
      fc.property(text.chain(insertion), ([t, at, inserted]) => {
        const state = rawEditorState(t);
        // The editor counts a line break as one position.
        const before = t.slice(0, at);
        if (state.lineBreak === "\r\n" && before.endsWith("\r") && t[at] === "\n") return true;
        const from = state.lineBreak === "\r\n" ? before.length - before.split("\r\n").length + 1 : at;
        const after = state.update({ changes: { from, insert: inserted } }).state;
        return after.sliceDoc() === before + inserted + t.slice(at);
      }),
      { numRuns: 2000 },
    );
  });

  it("after a text from elsewhere replaces it, whatever the two texts' line ends", () => {
    fc.assert(
      fc.property(text, text, (held, next) => {
        const state = rawEditorState(held);
        const separator = lineSeparatorFor(held);
        fc.pre(lineSeparatorFor(next) === separator);
        return state.update({ changes: outsideChange(held, next, separator) }).state.sliceDoc() === next;
      }),
      { numRuns: 2000 },
    );
  });

  it.each([
    ["LF", "A 1\nB 2\n", "\n", 3],
    ["CR LF", "A 1\r\nB 2\r\n", "\r\n", 3],
    ["mixed: lone CRs stay in their lines", "A 1\r\nB 2\nC\r", "\n", 3],
    ["a lone CR alone", "A 1\rB 2", "\n", 1],
    ["no line end", "A 1", "\n", 1],
  ])("%s", (_name, t, separator, lines) => {
    const state = rawEditorState(t);
    expect([state.lineBreak, state.doc.lines, state.sliceDoc()]).toEqual([separator, lines, t]);
  });

  it.each([
    ["into a CR LF text", "A\r\nB\r\n", "x\ny\r\nz\r", "x\r\ny\r\nz\r\n"],
    ["into an LF text", "A\nB\n", "x\ny\r\nz\r", "x\ny\nz\n"],
  ])("pasted lines take the text's own line ends %s", (_name, t, pasted, inserted) => {
    const state = rawEditorState(t);
    const filtered = state.facet(EditorView.clipboardInputFilter).reduce((text, filter) => filter(text, state), pasted);
    expect(filtered).toBe(inserted);
  });

  it("a text from elsewhere changes only what differs, so the caret keeps its place", () => {
    expect(outsideChange("A 1\r\nB 2\r\n", "A 1\r\nB 23\r\n", "\r\n")).toEqual({ from: 7, to: 7, insert: "3" });
    // Whole line ends go in or out, never half of one.
    expect(outsideChange("A\r\nB", "A\r\n\r\nB", "\r\n")).toEqual({ from: 2, to: 2, insert: "\r\n" });
    expect(outsideChange("A\nB\n", "A\nC\n", "\n")).toEqual({ from: 2, to: 3, insert: "C" });
  });
});

describe("createRawEditor", () => {
  let parent: HTMLElement;
  afterEach(() => parent?.remove());

  function open(t: string) {
    parent = document.createElement("div");
    document.body.append(parent);
    const onChange = vi.fn();
    const editor = createRawEditor(parent, t, onChange);
    const view = EditorView.findFromDOM(parent.querySelector(".cm-editor") as HTMLElement)!;
    return { editor, view, onChange };
  }

  it("reports the user's edits with the text's own line ends, and Enter adds one of them", () => {
    const { view, onChange } = open("A 1\r\nB 2\r\n");
    view.dispatch({ selection: { anchor: 3 } });
    view.dispatch(view.state.replaceSelection("0"));
    expect(onChange).toHaveBeenLastCalledWith("A 10\r\nB 2\r\n");
    view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect(onChange).toHaveBeenLastCalledWith("A 10\r\n\r\nB 2\r\n");
  });

  it("leaves Ctrl+Z, Ctrl+Y and the app's other shortcuts to the window", () => {
    const { view, onChange } = open("A 1\n");
    view.dispatch(view.state.replaceSelection("x"));
    const seen: string[] = [];
    const listen = (event: KeyboardEvent) => seen.push(`${event.key}:${event.defaultPrevented}`);
    window.addEventListener("keydown", listen);
    for (const key of ["z", "y", "s", "o", "f", "Enter"])
      view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
    window.removeEventListener("keydown", listen);
    expect(seen).toEqual(["z:false", "y:false", "s:false", "o:false", "f:false", "Enter:false"]);
    expect(onChange.mock.calls.map(([t]) => t)).toEqual(["xA 1\n"]);
  });

  it("takes a text from elsewhere without reporting it back, and keeps the caret outside the change", () => {
    const { editor, view, onChange } = open("A 1\nB 2\nC 3\n");
    view.dispatch({ selection: { anchor: 11 } });
    editor.setText("A 100\nB 2\nC 3\n");
    expect([view.state.sliceDoc(), view.state.selection.main.head, onChange.mock.calls.length]).toEqual(["A 100\nB 2\nC 3\n", 13, 0]);
    // A text with other line ends starts afresh with its own.
    editor.setText("K 5\r\nL 6\r\n");
    expect([view.state.sliceDoc(), view.state.lineBreak, view.state.doc.lines]).toEqual(["K 5\r\nL 6\r\n", "\r\n", 3]);
  });

  it("is named for assistive technology", () => {
    const { view } = open("");
    expect([view.contentDOM.getAttribute("role"), view.contentDOM.getAttribute("aria-label")]).toEqual(["textbox", "Raw OpenTaxSolver template"]);
  });
});
