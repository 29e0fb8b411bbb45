// The PDF's commands: filling the official forms from the run shown, and opening a file in the
// desktop's viewer. Fetched the first time either is asked for.

import { failedWith } from "../ui/errorText";
import type { EditorStore } from "./editorStore";
import { pdfFilled, pdfRequest } from "./pdf";

export class PdfEffects {
  constructor(private readonly store: EditorStore) {}

  /** Fills the official forms from the shown run's output; only offered after a successful run of a form with PDF data. */
  fill(wholeDollars: boolean): Promise<void> {
    const store = this.store;
    const state = store.getState();
    const run = state.resultRun;
    const { formDataName, outputPath } = pdfRequest(state);
    return store.runCommand(
      "running",
      {},
      false,
      () => store.client.fillPdfForms(state.otsRoot, formDataName, outputPath, wholeDollars),
      (answer) => pdfFilled(store.getState(), run, answer.pdfPath),
    );
  }

  openInViewer(path: string): Promise<void> {
    return this.store.client.openInViewer(path).then(
      () => {},
      (failure) => this.store.update({ ...failedWith(failure), notice: "" }),
    );
  }
}
