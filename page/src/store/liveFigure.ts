// The open form's figure as it would be now: after each pause in editing, the
// working text is computed in the host's private scratch folder (never the user's
// file) and its refund or amount owed is kept with the change since the last saved
// run. One live run at a time, none while a real run goes on, and an answer for a
// text that has changed since is dropped.

import type { FormDefinition } from "../model/catalogue";
import { figureChange, headlineFigure, type HeadlineFigure } from "../model/headlineFigure";
import { outputFileName } from "../model/outputFiles";
import type { CommandClient, SolverRun } from "../platform/commands";
import { errorText } from "../ui/errorText";
import { solverReason } from "../model/results";

/** How long editing must pause before the working text is computed. */
export const LIVE_PAUSE_MS = 300;
/** The scratch copy's name: apart from the editor's own scratch runs, whose output may still be filled into PDFs. */
export const LIVE_INPUT_NAME = "velltax_live_figure.txt";

export interface LiveSubject {
  otsRoot: string;
  form: FormDefinition;
  text: string;
  /** The return's file; "" when it has none. */
  filePath: string;
}

/** What the live figure needs of the editor. */
export interface LiveSource {
  subject(): LiveSubject;
  /** A real run, a save or a load is going on: no live run starts until `idle()` is called. */
  busy(): boolean;
  /** The output of this session's last good run of the form on this file; null when none (then the output file beside it counts). */
  savedOutput(): string | null;
}

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  /** Runs `run` as the next frame starts, after the input that came before it. */
  nextFrame(run: () => void): void;
}

const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  nextFrame: (run) => void requestAnimationFrame(() => run()),
};

export interface LiveFigureState {
  /** The working text the figure is of; null before the first live run. */
  text: string | null;
  formId: string;
  /** The figure the working text gives; the last good one while a run fails. */
  figure: HeadlineFigure | null;
  /** "+200.00 since the last saved run"; "" when there is nothing to compare with. */
  change: string;
  /** Why the last live run failed, in the solver's words; "" when it did not. */
  failure: string;
}

const initial: LiveFigureState = { text: null, formId: "", figure: null, change: "", failure: "" };

/** Whether two states show the same: the badge draws neither the text nor the figure's cents. */
function shownAlike(a: LiveFigureState, b: LiveFigureState): boolean {
  return (
    a.formId === b.formId &&
    a.change === b.change &&
    a.failure === b.failure &&
    (a.figure === b.figure || (a.figure !== null && b.figure !== null && a.figure.caption === b.figure.caption && a.figure.amount === b.figure.amount))
  );
}

/** A form's headline figure of the output text last asked about: an output read again is not parsed again. */
class FigureOf {
  private last: { form: FormDefinition; output: string; figure: HeadlineFigure | null } | null = null;

  get(form: FormDefinition, output: string): HeadlineFigure | null {
    if (this.last?.form !== form || this.last.output !== output) this.last = { form, output, figure: headlineFigure(form, output) };
    return this.last.figure;
  }
}

function reasonOf(answer: SolverRun): string {
  return solverReason(answer.stdout, answer.stderr)?.line ?? `The solver exited with status ${answer.statusCode ?? "unknown"}.`;
}

export class LiveFigureStore {
  private state: LiveFigureState = initial;
  private readonly listeners = new Set<() => void>();
  private timer: unknown = null;
  private running = false;
  /** A pause ended while a run was going on (live or real): compute again once it ends. */
  private owed = false;
  /** The output file beside the return, read once per file as the saved run's output. */
  private onDisk: { path: string; output: string | null } | null = null;
  private readonly liveFigure = new FigureOf();
  private readonly savedFigure = new FigureOf();

  constructor(
    private readonly client: CommandClient,
    private readonly source: LiveSource,
    private readonly timers: Timers = realTimers,
    private readonly pause = LIVE_PAUSE_MS,
  ) {}

  getState = (): LiveFigureState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(state: LiveFigureState): void {
    const before = this.state;
    this.state = state;
    // An answer that leaves the badge as it was draws nothing.
    if (shownAlike(before, state)) return;
    for (const listener of this.listeners) listener();
  }

  /** The working text, the form or the file changed: the run waits for the next pause. Cheap, as typing calls it. */
  edited = (): void => {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = this.timers.set(() => {
      this.timer = null;
      void this.computeNow();
    }, this.pause);
  };

  /**
   * The editor's run, save or load, or "Compute all", ended: the output beside the file may be
   * new, and a pause that ended meanwhile is computed after one more pause.
   */
  idle = (): void => {
    this.onDisk = null;
    // A fresh pause: the user may go on typing as soon as the window is free again.
    if (this.owed && this.timer === null && !this.running) this.edited();
  };

  /** Stops waiting: nothing more is computed. */
  dispose = (): void => {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    this.owed = false;
  };

  private async computeNow(): Promise<void> {
    if (this.running || this.source.busy()) {
      this.owed = true;
      return;
    }
    this.owed = false;
    const subject = this.source.subject();
    if (subject.text.trim() === "") {
      if (this.state !== initial) this.update(initial);
      return;
    }
    this.running = true;
    let answer: SolverRun | null = null;
    let failure = "";
    try {
      answer = await this.client.runSolver(subject.otsRoot, subject.form.solverName, LIVE_INPUT_NAME, subject.text);
    } catch (error) {
      failure = errorText(error);
    }
    const saved = await this.savedOutput(subject);
    // The answer is drawn as the next frame starts, and only if no keystroke came before it:
    // a figure of a text already changed would share the keystroke's frame and slow it.
    await new Promise<void>((resolve) => this.timers.nextFrame(resolve));
    this.running = false;
    const now = this.source.subject();
    // Typing went on: this answer is of an older text, and the next pause computes the new one.
    const current = now.text === subject.text && now.form.id === subject.form.id && now.filePath === subject.filePath;
    if (current) this.show(subject, answer, failure, saved);
    if (this.owed && this.timer === null) void this.computeNow();
  }

  private show(subject: LiveSubject, answer: SolverRun | null, failure: string, saved: string | null): void {
    const sameForm = this.state.formId === subject.form.id;
    const kept = sameForm ? this.state.figure : null;
    const before = saved === null ? null : this.savedFigure.get(subject.form, saved);
    if (answer === null || answer.statusCode !== 0) {
      const reason = answer === null ? failure : reasonOf(answer);
      this.update({ text: subject.text, formId: subject.form.id, figure: kept, change: kept ? figureChange(before, kept) : "", failure: reason });
      return;
    }
    const figure = answer.outputText === null ? null : this.liveFigure.get(subject.form, answer.outputText);
    this.update({ text: subject.text, formId: subject.form.id, figure, change: figure ? figureChange(before, figure) : "", failure: "" });
  }

  /** The last saved run's output: this session's run, else the output file beside the return. */
  private async savedOutput(subject: LiveSubject): Promise<string | null> {
    const run = this.source.savedOutput();
    if (run !== null || subject.filePath === "") return run;
    const path = outputFileName(subject.filePath);
    if (this.onDisk?.path !== path) {
      let output: string | null = null;
      try {
        output = (await this.client.readTextFile(path)).content;
      } catch {
        // No output beside the file yet: nothing to compare with.
      }
      this.onDisk = { path, output };
    }
    return this.onDisk.output;
  }
}
