// "Bring values from a file" and "Use my answers": the read and the questions before values from
// elsewhere go into the return, each one step of undo. Fetched the first time either is asked for.

import { changeLine } from "../model/answersForReturn";
import type { EditorStore } from "./editorStore";
import { answersToWrite, answersWritten, carryListed, carryPicked, nothingToWrite } from "./fill";

export class FillEffects {
  constructor(private readonly store: EditorStore) {}

  /** Reads the file at the load path and lists the lines of the working text that would take its values. */
  bringValues(): Promise<void> {
    const store = this.store;
    const path = store.getState().loadPath;
    const target = store.getState().templateText;
    return store.runCommand(
      "loading",
      {},
      false,
      () => store.client.readTextFile(path),
      (answer) => carryListed(path, target, answer.content),
    );
  }

  /** The user's pick of the lines to change (by line index), or null to change nothing. */
  answerBringValues(picked: ReadonlySet<number> | null): void {
    const store = this.store;
    const question = store.getState().carryQuestion;
    if (question === null) return;
    // The working text is the one the list was made for: the question holds the window until answered.
    const outcome = carryPicked(question, store.getState().templateText, picked);
    if (outcome === null) {
      store.update({ carryQuestion: null });
      return;
    }
    store.history.record(question.target, outcome.text, "bring values", store.now());
    store.update(outcome.changes);
  }

  /** The checklist's answers go into the lines of the open return that take them, once seen, as one step of undo. */
  async useAnswers(): Promise<void> {
    const store = this.store;
    const before = store.getState().templateText;
    const changes = answersToWrite(store.fieldsOf(before), store.getState().answers, store.selectedForm().id);
    if (changes.length === 0) {
      store.update(nothingToWrite(store.selectedForm().title));
      return;
    }
    if ((await store.ask({ kind: "useAnswers", lines: changes.map(changeLine) })) !== "fill") return;
    // The question is modal; a text replaced meanwhile (a load finishing) is not written over.
    if (store.getState().templateText !== before) return;
    const outcome = answersWritten(before, changes);
    store.history.record(before, outcome.text, "checklist answers", store.now());
    store.update(outcome.changes);
  }
}
