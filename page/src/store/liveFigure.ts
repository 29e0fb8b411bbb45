// The open form's figure as it would be now: after each pause in editing, the
// working text is computed in the host's private scratch folder (never the user's
// file) and its refund or amount owed is kept with the change since the last saved
// run. The files the text names are given to the solver by the full paths Compute tax
// would open, so both read the same files. A figure is of the current text only: it
// goes at the next keystroke, and a failed run shows its reason, never an older figure.
// One live run at a time, none while a real run goes on, and an answer for a text that
// has changed since is dropped.

import type { FormDefinition } from "../model/catalogue";
import { faultPlace } from "../model/faultPlace";
import { fileLinks, lookRequest, looksFrom, planLinks } from "../model/fileLinks";
import { figureChange, headlineFigure, type HeadlineFigure } from "../model/headlineFigure";
import { outputFileName } from "../model/outputFiles";
import { faultReason, runFault } from "../model/runOutcome";
import { rewriteField } from "../model/rewrite";
import { parseTemplate } from "../model/template";
import type { CommandClient, SolverRun } from "../platform/commands";
import { errorText } from "../ui/errorText";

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

/** Where a failed live run's reason points in the working text: a field's id and, in a list, the entry. */
export interface LivePlace {
  fieldId: string;
  entry: number | null;
}

export interface LiveFigureState {
  /** The working text the figure or failure is of; null while none is (before the first run, and once the text changed). */
  text: string | null;
  formId: string;
  /** The figure the working text gives; null when the run failed or printed none. */
  figure: HeadlineFigure | null;
  /** "+200.00 since the last saved run"; "" when there is nothing to compare with. */
  change: string;
  /** Why the last live run failed, in plain words; "" when it did not. */
  failure: string;
  /** The field the failure names; null when it names none. */
  place: LivePlace | null;
  /** The text changed since the last answer: a run is due or going on. */
  pending: boolean;
}

const initial: LiveFigureState = { text: null, formId: "", figure: null, change: "", failure: "", place: null, pending: false };

/** Whether two states show the same: the badge draws neither the text nor the figure's cents. */
function shownAlike(a: LiveFigureState, b: LiveFigureState): boolean {
  return (
    a.formId === b.formId &&
    a.change === b.change &&
    a.failure === b.failure &&
    a.pending === b.pending &&
    a.place?.fieldId === b.place?.fieldId &&
    a.place?.entry === b.place?.entry &&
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

const sameSubject = (a: LiveSubject, b: LiveSubject) =>
  a.text === b.text && a.form.id === b.form.id && a.filePath === b.filePath && a.otsRoot === b.otsRoot;

/** What a live run came to: the solver's answer, or why there was none. */
interface LiveAnswer {
  answer: SolverRun | null;
  failure: string;
  /** The text the solver ran on: the working text with the names of the files it reads made full paths. */
  ran: string;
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
  /** What the shown figure or failure is of. */
  private shownSubject: LiveSubject | null = null;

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
    // A figure of another text, form or file is no figure of this one.
    const shown = this.state;
    if (shown.text !== null && !sameSubject(this.source.subject(), this.shownSubject!)) {
      this.update({ ...initial, formId: shown.formId, pending: true });
    }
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
    const live = await this.run(subject);
    const saved = await this.savedOutput(subject);
    // The answer is drawn as the next frame starts, and only if no keystroke came before it:
    // a figure of a text already changed would share the keystroke's frame and slow it.
    await new Promise<void>((resolve) => this.timers.nextFrame(resolve));
    this.running = false;
    // Typing went on: this answer is of an older text, and the next pause computes the new one.
    if (sameSubject(this.source.subject(), subject)) this.show(subject, live, saved);
    if (this.owed && this.timer === null) void this.computeNow();
  }

  /**
   * Runs the working text in the scratch folder. A return that has a file names its files
   * relative to the folder Compute tax would run in (its own, or the OpenTaxSolver folder where
   * more of them are found there): here each such name becomes that full path.
   */
  private async run(subject: LiveSubject): Promise<LiveAnswer> {
    let ran = subject.text;
    try {
      if (subject.filePath !== "") ran = await this.withFullPaths(subject);
    } catch (error) {
      return { answer: null, failure: `Could not look for the files this return names: ${errorText(error)}`, ran };
    }
    try {
      return { answer: await this.client.runSolver(subject.otsRoot, subject.form.solverName, LIVE_INPUT_NAME, ran), failure: "", ran };
    } catch (error) {
      return { answer: null, failure: errorText(error), ran };
    }
  }

  private async withFullPaths(subject: LiveSubject): Promise<string> {
    const links = fileLinks(parseTemplate(subject.text)).filter((link) => link.name !== "");
    if (links.every((link) => link.name.startsWith("/"))) return subject.text;
    const { candidates, request } = lookRequest(links, subject.filePath);
    const answer = await this.client.lookForFiles(subject.otsRoot, request.paths, request.inOtsFolder);
    const looks = looksFrom(candidates, answer);
    const { runFolder } = planLinks(links, looks, true);
    let text = subject.text;
    links.forEach((link, index) => {
      if (link.name.startsWith("/")) return;
      const path = looks[index].find((look) => look.place === runFolder)?.path;
      // Written in place of the name, the words around it (a comment after it) kept.
      if (path !== undefined) text = rewriteField(text, link.field, link.field.value.replace(link.name, () => path));
    });
    return text;
  }

  private show(subject: LiveSubject, live: LiveAnswer, saved: string | null): void {
    this.shownSubject = subject;
    const { answer } = live;
    const fault = answer === null ? null : runFault(answer);
    if (answer === null || fault !== null) {
      const fields = fault === null ? [] : parseTemplate(live.ran);
      const found = fault === null ? undefined : faultPlace(live.ran, fields, fault.reason);
      const failure = fault === null ? live.failure : faultReason(fault);
      const place = found === undefined ? null : { fieldId: found.field.id, entry: found.entry };
      this.update({ ...initial, text: subject.text, formId: subject.form.id, failure, place });
      return;
    }
    const before = saved === null ? null : this.savedFigure.get(subject.form, saved);
    const figure = answer.outputText === null ? null : this.liveFigure.get(subject.form, answer.outputText);
    this.update({ ...initial, text: subject.text, formId: subject.form.id, figure, change: figure ? figureChange(before, figure) : "" });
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
      // The output of a run that failed is nothing to compare with.
      const good = output !== null && runFault({ statusCode: 0, stdout: "", stderr: "", outputText: output }) === null;
      this.onDisk = { path, output: good ? output : null };
    }
    return this.onDisk.output;
  }
}
