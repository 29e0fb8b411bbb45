// The raw view's editor, loaded apart from the main page script the first time
// the raw view is shown. It draws only the lines in view, so a keystroke costs
// the same in a long text as in a short one. Undo and redo stay the app's own:
// the editor keeps no history of its own and leaves Ctrl+Z to the window.

import { Annotation, EditorState, type Extension } from "@codemirror/state";
import { EditorView, highlightSpecialChars, keymap } from "@codemirror/view";
import { insertNewline, standardKeymap } from "@codemirror/commands";
import { lineSeparatorFor, outsideChange } from "./rawEdits";

export interface RawEditor {
  /** Puts a text from elsewhere (a load, an undo) in place of the one held; nothing when it is that one. */
  setText(text: string): void;
  focus(): void;
  destroy(): void;
}

// Marks the changes that come from the store, which are not reported back to it.
const fromOutside = Annotation.define<boolean>();

// Enter starts a new line as a plain text box does, without copying the indent.
const keys = standardKeymap.map((binding) =>
  binding.key === "Enter" ? { ...binding, run: insertNewline, shift: insertNewline } : binding,
);

// The text area's look, the palette's surface, line and focus ring, carried by the
// editor itself so that the page's stylesheet holds none of it.
const look = EditorView.theme({
  "&": { background: "var(--card)", border: "1px solid var(--line)", borderRadius: ".375rem" },
  "&.cm-focused": { outline: "2px solid var(--ring)", outlineOffset: "2px" },
  ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--ink)" },
  "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection": {
    background: "var(--selection)",
  },
  ".cm-scroller": { font: "inherit", lineHeight: "inherit" },
  ".cm-content": { padding: "1rem" },
  ".cm-line": { padding: "0" },
  ".cm-specialChar": { color: "var(--error)" },
});

/** The editor state of a text, which gives the text back byte for byte. */
export function rawEditorState(text: string, extensions: Extension = []): EditorState {
  return EditorState.create({
    doc: text,
    extensions: [
      EditorState.lineSeparator.of(lineSeparatorFor(text)),
      // Pasted or dropped lines take the text's own line ends.
      EditorView.clipboardInputFilter.of((pasted, state) => pasted.replace(/\r\n?|\n/g, state.lineBreak)),
      keymap.of(keys),
      // A CR, NUL or other control character shows as a mark instead of nothing.
      highlightSpecialChars(),
      // Long comment lines wrap: nothing in the window scrolls sideways.
      EditorView.lineWrapping,
      // Named, and marked as in the tab order so that assistive technology sees its scrolling area can be reached.
      EditorView.contentAttributes.of({ "aria-label": "Raw OpenTaxSolver template", tabindex: "0" }),
      look,
      extensions,
    ],
  });
}

export function createRawEditor(parent: HTMLElement, text: string, onChange: (text: string) => void): RawEditor {
  // The text as the store knows it: the last one given or reported.
  let held = text;
  const report = EditorView.updateListener.of((update) => {
    if (!update.docChanged || update.transactions.some((tr) => tr.annotation(fromOutside))) return;
    held = update.state.sliceDoc();
    onChange(held);
  });
  const view = new EditorView({ parent, state: rawEditorState(text, report) });
  return {
    setText(next) {
      if (next === held) return;
      const separator = view.state.lineBreak;
      if (lineSeparatorFor(next) !== separator) {
        view.setState(rawEditorState(next, report));
      } else {
        view.dispatch({ changes: outsideChange(held, next, separator as "\n" | "\r\n"), annotations: fromOutside.of(true) });
      }
      held = next;
    },
    focus: () => view.focus(),
    destroy: () => view.destroy(),
  };
}
