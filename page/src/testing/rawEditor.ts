// The raw view's editor as a test reaches it: it arrives a moment after the view
// is shown, and a user's edit goes in as one typed change.

import { act, waitFor } from "@testing-library/preact";
import { EditorView } from "@codemirror/view";

/** The raw view's editor, once it is there. */
export async function rawEditor(): Promise<EditorView> {
  let view: EditorView | null = null;
  await act(() =>
    waitFor(() => {
      const editor = document.querySelector<HTMLElement>(".raw-view .cm-editor");
      view = editor && EditorView.findFromDOM(editor);
      if (!view) throw new Error("the raw view's editor is not there");
    }),
  );
  return view!;
}

/** What the raw view's editor holds. */
export const rawText = async (): Promise<string> => (await rawEditor()).state.sliceDoc();

/** Replaces the raw view's text as a user's typing would. */
export async function typeRaw(text: string): Promise<void> {
  const view = await rawEditor();
  act(() => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.type" }));
}
