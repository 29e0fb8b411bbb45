// What every concern of the editor's store shares: the state and its listeners, the frame a
// command follows (busy, banners, stale answers dropped), the one question at a time, and the
// working text's fields and undo steps. The concerns (the file and its saving, the folder, runs
// and results, the PDF, the values brought in) act through it.

import { findForm, type FormDefinition } from "../model/catalogue";
import type { TemplateField } from "../model/template";
import { UndoHistory } from "../model/undoHistory";
import type { ChooserPurpose, CommandClient } from "../platform/commands";
import { failedWith } from "../ui/errorText";
import { FieldList } from "../ui/fieldList";
import type { Choice, Question } from "../ui/questions";
import type { BusyState, EditorState } from "./editorState";
import { notLoadedText, type OnFirstUse } from "./firstUse";

type Listener = () => void;

export class StoreCore {
  private state: EditorState;
  private readonly listeners = new Set<Listener>();
  /** Commands sent and not yet answered; the page is idle only when none is left. */
  outstanding = 0;
  /** Chains (Compute tax) holding the page busy between their steps. */
  private held = 0;
  /**
   * Number of the latest command that replaces the working text (a template or
   * file load). The answer of an earlier one is dropped, so the selected form,
   * the text and the solver input name always come from the same load.
   */
  latestTextLoad = 0;
  readonly fieldList = new FieldList();
  readonly history = new UndoHistory();
  /**
   * Folder text -> form id -> whether the folder's blank template of the form holds the phrase
   * its solver looks for, for the templates read so far. A folder whose templates do not is
   * another copy of OpenTaxSolver (another year's), whose solvers may look for other words.
   */
  readonly templatePhrases = new Map<string, Map<string, boolean>>();
  /** The folder text last checked and used; leaving the field with it unchanged does nothing. */
  settledRoot: string;
  private answerQuestion: ((choice: Choice) => void) | null = null;
  /** Each concern's part of this store, made the first time its code is in. */
  private readonly concerns = new Map<OnFirstUse<unknown>, unknown>();

  constructor(
    readonly client: CommandClient,
    initial: EditorState,
    readonly now: () => number = Date.now,
  ) {
    this.state = initial;
    this.settledRoot = initial.otsRoot;
  }

  getState = (): EditorState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  update(changes: Partial<EditorState>): void {
    // A banner text set without its code is the page's own: no earlier failure's code goes with it.
    const code = "error" in changes && !("errorCode" in changes) ? { errorCode: "" } : {};
    this.state = { ...this.state, ...changes, ...code };
    for (const listener of this.listeners) listener();
  }

  selectedForm(): FormDefinition {
    return findForm(this.state.selectedFormId);
  }

  /** The fields of a text, which is the working text or one it had before. */
  fieldsOf = (text: string): TemplateField[] => this.fieldList.of(text);

  /**
   * The frame every command action follows: busy and clear banners, send, then
   * apply the success changes or the error together with the return to idle.
   */
  runCommand<T>(
    busyState: BusyState,
    atStart: Partial<EditorState>,
    replacesText: boolean,
    send: () => Promise<T>,
    onSuccess: (answer: T) => Partial<EditorState>,
  ): Promise<void> {
    const ticket = replacesText ? ++this.latestTextLoad : 0;
    this.outstanding++;
    this.update({ ...atStart, busyState, error: "", notice: "" });
    let pending: Promise<T>;
    try {
      pending = send();
    } catch (failure) {
      pending = Promise.reject(failure);
    }
    // An answer sets only its own banner line: when commands overlap, an error of
    // one stays in view after the other succeeds. A superseded load (its success
    // or its failure) is about a text the page no longer shows, so it is dropped.
    const finish = (changes: () => Partial<EditorState>) => {
      this.outstanding--;
      const superseded = replacesText && ticket !== this.latestTextLoad;
      this.update({
        ...(superseded ? {} : changes()),
        ...(this.outstanding === 0 ? { busyState: "idle" as const } : {}),
      });
    };
    return pending.then(
      (answer) => finish(() => onSuccess(answer)),
      (failure) => finish(() => failedWith(failure)),
    );
  }

  /**
   * Keeps the page busy from a chain's first step to its last, so that no idle moment (its
   * buttons enabled, the last banner still up) shows between them; a question on the way is
   * asked with the page idle, as any other.
   */
  async holdingBusy(chain: () => Promise<void>): Promise<void> {
    this.held++;
    this.outstanding++;
    this.update({ busyState: "running" });
    try {
      await chain();
    } finally {
      this.held--;
      this.outstanding--;
      if (this.outstanding === 0) this.update({ busyState: "idle" });
    }
  }

  ask(question: Question): Promise<Choice> {
    // One question at a time: whatever asks while one is open is cancelled.
    if (this.answerQuestion !== null) return Promise.resolve("cancel");
    // The chains that hold the page busy let go while the user answers.
    const held = this.held;
    this.outstanding -= held;
    return new Promise<Choice>((resolve) => {
      this.answerQuestion = (choice) => {
        // Taken again before the chain goes on.
        this.outstanding += held;
        if (held > 0) this.update({ busyState: "running" });
        resolve(choice);
      };
      this.update({ question, ...(this.outstanding === 0 ? { busyState: "idle" as const } : {}) });
    });
  }

  /** The user's answer to the question on screen. */
  answer = (choice: Choice): void => {
    const resolve = this.answerQuestion;
    if (resolve === null) return;
    this.answerQuestion = null;
    this.update({ question: null });
    resolve(choice);
  };

  /** The desktop's chooser; null when cancelled or when it cannot be shown (the banner then says why). */
  async choose(purpose: ChooserPurpose, startPath: string, title?: string): Promise<string | null> {
    try {
      return (await this.client.choosePath(purpose, startPath, title)).path || null;
    } catch (failure) {
      this.update({ ...failedWith(failure), notice: "" });
      return null;
    }
  }

  /**
   * Hands `go` this store's part of a concern whose code comes on first use: at once when it is
   * in, else once fetched. A fetch that fails says so in the banner and gives `otherwise`.
   */
  use<M, C, R>(from: OnFirstUse<M>, make: (module: M) => C, what: string, otherwise: R, go: (concern: C) => R | Promise<R>): R | Promise<R> {
    const part = (module: M): C => {
      let concern = this.concerns.get(from) as C | undefined;
      if (concern === undefined) this.concerns.set(from, (concern = make(module)));
      return concern;
    };
    const module = from.loaded();
    if (module !== null) return go(part(module));
    return from.load().then(
      (got) => go(part(got)),
      () => {
        this.update({ error: notLoadedText(what), notice: "" });
        return otherwise;
      },
    );
  }
}
