// What the end-to-end tests and the benchmarks read in the running page, built as
// a script of its own that the program never loads: the user's page carries none of it.

import { EditorView } from "@codemirror/view";

/**
 * The whole text of the raw editor inside `element`, or null when none is there. Only
 * the lines in view are drawn, so the text is read from the editor's own state.
 */
export function textIn(element: Element | null): string | null {
  const editor = element?.querySelector<HTMLElement>(".cm-editor");
  return (editor && EditorView.findFromDOM(editor)?.state.sliceDoc()) ?? null;
}
