// The whole return: the folder of the open return read into form rows, "Compute
// all" running every form's solver in the order the links give, and "New return".
// The editor is reached only through the few things it lends (its open file, its
// save, opening a file), so the rules here can be checked with a fake host.

import { findForm, formCatalogue, type FormDefinition } from "../model/catalogue";
import { folderOf, outputFileName } from "../model/outputFiles";
import { faultPlace } from "../model/faultPlace";
import { outputRows, resultSummary, solverReason } from "../model/results";
import { runFailureReason, runFault, faultReason } from "../model/runOutcome";
import { textDigest, type RunRecord } from "../model/runRecords";
import {
  computeOrder,
  formStatuses,
  linkField,
  linksOf,
  linkTarget,
  MAX_ROUNDS,
  readsOf,
  recogniseForm,
  type FolderFile,
  type ReturnForm,
} from "../model/returnForms";
import { carryValues, templateModel } from "../model/carryValues";
import { bringLastYear, CARRYOVER_KEY, lastYearChanges, lastYearFiles } from "../model/lastYear";
import { parseTemplate, rewriteField } from "../model/template";
import { fileLinks, looksFrom, lookRequest, planLinks, type FileLink, type RunFolder } from "../model/fileLinks";
import type { CommandClient, SolverRun } from "../platform/commands";
import { baseName as plainName, isStartingPoint } from "../model/openFile";
import { failureCode } from "../platform/invoke";
import { errorText } from "../ui/errorText";
import type { CarryQuestion } from "./editorState";
import {
  initialReturnState,
  plainFileName,
  progressText,
  unsettledText,
  wholeReturnFigures,
  type ReturnRow,
  type ReturnState,
} from "./returnState";

/** What the Return view needs of the editor. */
export interface ReturnEditor {
  /**
   * The OpenTaxSolver folder (as typed and, when known, as found), the open return's file ("" when
   * none), its working text, whether it is unsaved, and the stamp of the version of the file it holds.
   */
  open(): { otsRoot: string; otsFolder?: string; filePath: string; text: string; edited: boolean; stamp?: string | null };
  /** Saves the working text; false when it was not saved. */
  save(): Promise<boolean>;
  /** Opens a file in the editor, asking about unsaved changes first. */
  openFile(path: string): Promise<void>;
  /** A run saved `text` to `path`: when that is the open file as saved, the editor takes its new version. */
  wrote?(path: string, text: string): Promise<void>;
  /** The editor's own run ("Compute tax") or another command is going on: "Compute all" does not start. */
  busy?(): boolean;
  /** Asks what to do about a form's file another program changed since it was read, as a save asks. */
  askChanged?(name: string): Promise<"reload" | "overwrite" | "cancel">;
  /** Reads the open file again as it is on disk now. */
  reload?(): Promise<void>;
}

type Listener = () => void;

/** Where what each form's last run left (its text, its failure, what it read) is kept between runs of the program. */
export interface RunMemory {
  read(): Map<string, RunRecord>;
  write(records: ReadonlyMap<string, RunRecord>): void;
}

/** A form's output as a good run leaves it: its failure when it holds an `ERROR` line or the wrong-program warning. */
const outputFault = (output: string): string => {
  const fault = runFault({ statusCode: 0, stdout: "", stderr: "", outputText: output });
  return fault === null ? "" : faultReason(fault);
};

/** The field a failed form's reason names in its text, by id, for "Go to field". */
function placeOf(text: string, reason: string): ReturnRow["place"] {
  const found = faultPlace(text, parseTemplate(text), solverReason(reason) ?? { line: reason, keys: [] });
  return found === undefined ? null : { fieldId: found.field.id, entry: found.entry };
}

/** A form file of the folder, read for its links. */
interface FolderForm extends ReturnForm {
  path: string;
  /** Its text as read with the folder (the open form's working text). */
  text: string;
  /** The stamp of the version of its file that `text` is: a run writes over that version only. */
  stamp: string | null;
  /** The files its text names, once looked for: the text stays the same through "Compute all". */
  named?: FileLink[];
}

class Stopped extends Error {}

/** What "Start from last year" found in last year's folder and brought. */
interface LastYearOutcome {
  brought: number;
  /** Forms found, as "US 1040 (file name)". */
  found: string[];
  /** Forms of this year's return with no file last year. */
  missing: string[];
  /** Last year's federal output, when this year's carry-over line now names it. */
  carryover: string | null;
}

function lastYearText({ brought, found, missing, carryover }: LastYearOutcome): string {
  const parts = [`Last year's values went into ${brought} of them.`];
  if (found.length > 0) parts.push(`Found last year's ${found.join(", ")}.`);
  if (missing.length > 0) parts.push(`Not found in last year's folder: ${missing.join(", ")}.`);
  if (carryover !== null) parts.push(`Line D6 names last year's federal output (${carryover}), so the solver figures the loss carry-over from it.`);
  return parts.join(" ");
}

/** The most of a file of last year's return that "Start from last year" reads: a return is a few kilobytes. */
export const LAST_YEAR_MAX_BYTES = 4 * 1024 * 1024;

/** A form whose file another program changed during "Compute all", left as it is at the user's word. */
class LeftChanged extends Error {}

/**
 * What "Compute all" already holds when it reads the folder again at its end: each form's text
 * as of the time the folder listed it (a file listed with another time is read again), and the
 * output each form's last run read back.
 */
interface Known {
  texts: ReadonlyMap<string, { modified: number; text: string }>;
  outputs: ReadonlyMap<string, string>;
}

export class ReturnStore {
  private state: ReturnState = initialReturnState;
  private readonly listeners = new Set<Listener>();
  /** File path -> what its last run in Velltax left. */
  private readonly records: Map<string, RunRecord>;
  /** The runs of "Compute tax" still being noted: the folder is read once they are. */
  private noting: Promise<void> = Promise.resolve();
  /** The folder whose "Compute all" last ran to its end: its figures show above its forms. */
  private computedFolder: string | null = null;
  private stopAsked = false;
  private carryAnswer: ((picked: ReadonlySet<number> | null) => void) | null = null;
  private readTicket = 0;

  constructor(
    private readonly client: CommandClient,
    private readonly editor: ReturnEditor,
    private readonly memory?: RunMemory,
  ) {
    this.records = memory?.read() ?? new Map();
  }

  private remember(path: string, record: RunRecord): void {
    const kept = this.records.get(path);
    if (kept && kept.text === record.text && kept.failure === record.failure && JSON.stringify(kept.read) === JSON.stringify(record.read)) return;
    // The newest last, so the oldest are the ones a full record lets go.
    this.records.delete(path);
    this.records.set(path, record);
    this.memory?.write(this.records);
  }

  /**
   * The digest of each output a form's text names, as it is now (the run that just ended read
   * it so): `known` holds outputs already in hand by full path.
   */
  private async readDigests(form: FormDefinition, text: string, path: string, known?: ReadonlyMap<string, string>): Promise<Record<string, string>> {
    const targets = [...new Set(linksOf(form, text, folderOf(path)).map((link) => link.target).filter((target) => target !== "" && target !== path))];
    const read: Record<string, string> = {};
    await Promise.all(
      targets.map(async (target) => {
        const content = known?.get(target) ?? (await this.client.readTextFile(target).then((answer) => answer.content, () => null));
        // One that cannot be read is not kept: its form then goes by the times.
        if (content !== null) read[target] = textDigest(content);
      }),
    );
    return read;
  }

  getState = (): ReturnState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(changes: Partial<ReturnState>): void {
    this.state = { ...this.state, ...changes };
    for (const listener of this.listeners) listener();
  }

  /** Reads the open return's folder again: its forms, their links, statuses and figures. */
  refresh = (): Promise<void> => this.readAgain();

  private async readAgain(known?: Known): Promise<void> {
    const ticket = ++this.readTicket;
    await this.noting;
    const { filePath } = this.editor.open();
    const folder = filePath === "" ? "" : folderOf(filePath);
    if (folder === "") {
      this.update({ folder, rows: [], failure: "", loading: false });
      return;
    }
    this.update({ folder, loading: true, failure: "" });
    try {
      const { forms, names } = await this.readFolder(folder, known);
      const rows = await this.rowsOf(folder, forms, names, known);
      // The whole return's figures are the rows' own, so the two never disagree.
      const figures = this.computedFolder === folder ? wholeReturnFigures(rows) : [];
      if (ticket === this.readTicket) this.update({ rows, figures, loading: false });
    } catch (failure) {
      if (ticket === this.readTicket) this.update({ rows: [], loading: false, failure: errorText(failure) });
    }
  }

  /** The folder's form files with their links; the open return's links come from its working text. */
  private async readFolder(folder: string, known?: Known): Promise<{ forms: FolderForm[]; names: Set<string> }> {
    const open = this.editor.open();
    const { files } = await this.client.listReturnFolder(folder);
    const reading: Promise<FolderForm>[] = [];
    const otsFolders = [open.otsRoot, open.otsFolder ?? ""];
    for (const listed of files) {
      if (listed.name.endsWith("_out.txt")) continue;
      // OpenTaxSolver's own blank templates and examples are no forms of the return.
      if (isStartingPoint(`${folder}/${listed.name}`, open.filePath, otsFolders)) continue;
      const form = recogniseForm(listed.firstLine);
      if (!form) continue;
      const file: FolderFile = listed;
      const path = `${folder}/${listed.name}`;
      // The files are read side by side: the host reads each on a thread of its own.
      const held = known?.texts.get(path);
      const text: Promise<{ text: string; stamp: string | null }> =
        path === open.filePath
          ? Promise.resolve({ text: open.text, stamp: open.stamp ?? null })
          : held !== undefined && held.modified === listed.modified
            ? Promise.resolve({ text: held.text, stamp: null })
            : this.client.readTextFile(path).then((answer) => ({ text: answer.content, stamp: answer.stamp ?? null }));
      reading.push(text.then(({ text, stamp }) => ({ file, form, path, text, stamp, links: linksOf(form, text, folder) })));
    }
    const forms = await Promise.all(reading);
    // Catalogue order: the federal form first, and first in a loop, as OpenTaxSolver computes them.
    const rank = (form: FolderForm) => formCatalogue.indexOf(form.form);
    forms.sort((a, b) => rank(a) - rank(b) || (a.file.name < b.file.name ? -1 : a.file.name > b.file.name ? 1 : 0));
    return { forms, names: new Set(files.map((file) => file.name)) };
  }

  private async rowsOf(folder: string, forms: readonly FolderForm[], names: ReadonlySet<string>, known?: Known): Promise<ReturnRow[]> {
    const open = this.editor.open();
    // The output files are read side by side, as the forms' own files are.
    const outputs = await Promise.all(forms.map(({ file, path }) => this.outputOf(folder, file, known?.outputs.get(path))));
    const failures = new Map<string, string>();
    const lastRead = new Map<string, Map<string, string>>();
    const outputDigests = new Map<string, string>();
    forms.forEach(({ path, file, text }, at) => {
      const output = outputs[at];
      if (output !== null) outputDigests.set(file.name, textDigest(output));
      const record = this.records.get(path);
      // What was kept of a run describes the file only while it holds the text that run ran on.
      const current = record !== undefined && record.text === textDigest(text);
      if (current && record.failure !== "") failures.set(file.name, record.failure);
      else if (output !== null && outputFault(output) !== "") failures.set(file.name, outputFault(output));
      if (current && record.failure === "") {
        const read = new Map<string, string>();
        for (const other of forms) {
          const digest = record.read[linkTarget(folder, outputFileName(other.file.name))];
          if (digest !== undefined) read.set(other.file.name, digest);
        }
        lastRead.set(file.name, read);
      }
    });
    const editedOpen = open.edited ? forms.find((form) => form.path === open.filePath)?.file.name : undefined;
    const statuses = formStatuses(forms, readsOf(folder, forms, names), { editedOpen, failures, lastRead, outputs: outputDigests });
    return forms.map(({ file, form, path, text }, at): ReturnRow => {
      const status = statuses.get(file.name)!;
      const place = status.kind === "failed" ? placeOf(text, status.reason) : null;
      const output = outputs[at];
      // A failed run's output, and one computed from it, is shown as text only, never summed up as figures.
      const figured = output !== null && status.kind !== "failed" && status.kind !== "readsFailed";
      return {
        name: file.name,
        path,
        form,
        status,
        figures: figured ? resultSummary(form.resultLines, outputRows(output)) : [],
        output: output === null ? null : { path: `${folder}/${outputFileName(file.name)}`, text: output, modified: file.outputModified! },
        place,
      };
    });
  }

  private async outputOf(folder: string, file: FolderFile, output?: string): Promise<string | null> {
    if (file.outputModified === null) return null;
    try {
      return output ?? (await this.client.readTextFile(`${folder}/${outputFileName(file.name)}`)).content;
    } catch {
      return null;
    }
  }

  /**
   * "Compute all": saves unsaved edits, then runs each form of the folder on its
   * own file, forms read by others first, a loop of forms again and again until
   * their outputs stop changing. Ends at the first failure or when stopped.
   */
  computeAll = async (): Promise<void> => {
    if (this.state.running || this.editor.busy?.()) return;
    const open = this.editor.open();
    if (open.filePath === "") return;
    this.stopAsked = false;
    this.computedFolder = null;
    this.update({ running: true, progress: "", outcome: "", notes: [], figures: [] });
    let outcome = "";
    const notes: string[] = [];
    let completed = false;
    const texts = new Map<string, { modified: number; text: string }>();
    const lastOutputs = new Map<string, string>();
    const writes: Promise<void>[] = [];
    try {
      if (open.edited && !(await this.editor.save())) {
        outcome = "Compute all did not start: the open form's changes were not saved.";
        return;
      }
      const folder = folderOf(open.filePath);
      const { forms, names } = await this.readFolder(folder);
      if (forms.length === 0) {
        outcome = "No form files in this folder.";
        return;
      }
      for (const form of forms) texts.set(form.path, { modified: form.file.modified, text: form.text });
      const byName = new Map(forms.map((form) => [form.file.name, form]));
      /** The outputs this chain's runs left, by full path: what the forms after them read. */
      const byOutput = new Map<string, string>();
      const reads = readsOf(folder, forms, names);
      const order = computeOrder(
        forms.map((form) => form.file.name),
        new Map([...reads].map(([name, facts]) => [name, facts.reads])),
      );
      let position = 0;
      for (const step of order) {
        const members = step.names.map((name) => byName.get(name)!);
        const first = position;
        let previous: (string | null)[] | null = null;
        let settled = !step.loop;
        for (let round = 1; round <= (step.loop ? MAX_ROUNDS : 1); round++) {
          const outputs: (string | null)[] = [];
          for (const [at, member] of members.entries()) {
            this.update({ progress: progressText(member.form.title, first + at + 1, forms.length, round) });
            const failure = await this.runOne(member, open.otsRoot, outputs, writes, byOutput);
            const output = outputs[at];
            if (failure === null && output !== null && output !== undefined) {
              lastOutputs.set(member.path, output);
              byOutput.set(linkTarget(folder, outputFileName(member.file.name)), output);
            }
            if (failure !== null) {
              outcome = `${member.form.title} failed: ${failure} The forms after it were not computed.`;
              return;
            }
          }
          if (previous !== null && outputs.every((output, at) => output === previous![at])) {
            settled = true;
            break;
          }
          previous = outputs;
        }
        if (!settled) notes.push(unsettledText(members.map((member) => member.form.title), MAX_ROUNDS));
        position += members.length;
      }
      completed = true;
      this.computedFolder = folder;
      outcome = `Computed ${forms.length} ${forms.length === 1 ? "form" : "forms"}.`;
    } catch (failure) {
      outcome =
        failure instanceof Stopped
          ? "Stopped: the forms after the stopped one were not computed."
          : failure instanceof LeftChanged
            ? `${failure.message} The forms after it were not computed.`
            : errorText(failure);
    } finally {
      await Promise.all(writes);
      await this.readAgain({ texts, outputs: lastOutputs });
      this.update({ running: false, progress: "", outcome, notes });
    }
  };

  /** Runs one form on its own file; its output goes on `outputs`. The solver's reason when it failed, else null. */
  private async runOne(
    member: FolderForm,
    otsRoot: string,
    outputs: (string | null)[],
    writes: Promise<void>[],
    byOutput: ReadonlyMap<string, string>,
  ): Promise<string | null> {
    if (this.stopAsked) throw new Stopped();
    let answer;
    try {
      const runIn = await this.runFolderOf(member, otsRoot);
      if (this.stopAsked) throw new Stopped();
      answer = await this.runOverHeldVersion(member, otsRoot, runIn);
    } catch (failure) {
      if (failure instanceof Stopped || failure instanceof LeftChanged) throw failure;
      if (this.stopAsked) throw new Stopped();
      this.remember(member.path, { text: textDigest(member.text), failure: errorText(failure), read: {} });
      return errorText(failure);
    }
    // The run saved the text to its file: not a change by another program. The next form need
    // not wait for the editor to take note; "Compute all" ends only once it has.
    const wrote = this.editor.wrote?.(member.path, member.text);
    if (wrote) writes.push(wrote.catch(() => {}));
    // A run that printed an `ERROR` line or the wrong-program warning failed whatever its status:
    // the chain ends there, and the forms that read its output say so.
    const reason = runFailureReason(answer);
    if (reason !== "") {
      this.remember(member.path, { text: textDigest(member.text), failure: reason, read: {} });
      return reason;
    }
    this.remember(member.path, { text: textDigest(member.text), failure: "", read: await this.readDigests(member.form, member.text, member.path, byOutput) });
    outputs.push(answer.outputText);
    return null;
  }

  /**
   * Runs a form on its text as read with the folder, written back only over the version read
   * (each round writes that same text). When another program changed the file meanwhile, the
   * user says, as for a save: its new text is read and run, the text read is written over it,
   * or the chain ends there.
   */
  private async runOverHeldVersion(member: FolderForm, otsRoot: string, runIn: RunFolder): Promise<SolverRun> {
    const solver = member.form.solverName;
    let answer: SolverRun;
    try {
      answer = await this.client.runSolverOnFile(otsRoot, solver, member.path, member.text, runIn, member.stamp);
    } catch (failure) {
      if (failureCode(failure) !== "changed") throw failure;
      const name = plainName(member.path);
      const choice = (await this.editor.askChanged?.(name)) ?? "cancel";
      if (this.stopAsked) throw new Stopped();
      if (choice === "cancel") throw new LeftChanged(`${name} was changed by another program and was left as it is.`);
      if (choice === "reload") {
        if (member.path === this.editor.open().filePath && this.editor.reload) {
          await this.editor.reload();
          const open = this.editor.open();
          Object.assign(member, { text: open.text, stamp: open.stamp ?? null });
        } else {
          const { content, stamp } = await this.client.readTextFile(member.path);
          Object.assign(member, { text: content, stamp: stamp ?? null });
        }
        member.named = undefined;
        member.links = linksOf(member.form, member.text, folderOf(member.path));
        runIn = await this.runFolderOf(member, otsRoot);
      }
      answer = await this.client.runSolverOnFile(otsRoot, solver, member.path, member.text, runIn, choice === "reload" ? member.stamp : null);
    }
    // The next round writes over the version this run left, and over no other.
    if (answer.stamp !== undefined) member.stamp = answer.stamp;
    return answer;
  }

  /**
   * The folder a form runs in, chosen as "Compute tax" chooses it: where more of the names it
   * holds resolve, its own folder when that is as many.
   */
  private async runFolderOf(member: FolderForm, otsRoot: string): Promise<RunFolder> {
    const { path } = member;
    member.named ??= fileLinks(parseTemplate(member.text)).filter((link) => link.name !== "");
    const links = member.named;
    // Full paths resolve the same from either folder, so only relative names need a look.
    if (links.every((link) => link.name.startsWith("/"))) return "returnFolder";
    const { candidates, request } = lookRequest(links, path);
    let answer;
    try {
      answer = await this.client.lookForFiles(otsRoot, request.paths, request.inOtsFolder);
    } catch (failure) {
      throw new Error(`Could not look for the files this form names: ${errorText(failure)}`);
    }
    return planLinks(links, looksFrom(candidates, answer), true).runFolder;
  }

  /** "Stop": ends the running solver and the chain with it. */
  stop = async (): Promise<void> => {
    if (!this.state.running) return;
    this.stopAsked = true;
    try {
      await this.client.stopSolver();
    } catch {
      // The chain still ends before its next form.
    }
  };

  /**
   * A run of one form outside "Compute all" (the editor's "Compute tax") on `text`: a failure
   * shows in its status while the file holds that text, until a good run.
   */
  noteRun = (path: string, answer: SolverRun, text: string, formId: string): Promise<void> => {
    const noted = this.noting.then(async () => {
      const reason = runFailureReason(answer);
      const read = reason === "" ? await this.readDigests(findForm(formId), text, path) : {};
      this.remember(path, { text: textDigest(text), failure: reason, read });
    });
    this.noting = noted.catch(() => {});
    return this.noting;
  };

  /** "New return" after the desktop's folder chooser; true when the return was started. */
  newReturnInChosenFolder = async (formIds: readonly string[]): Promise<boolean> => {
    const folder = await this.chooseFolder("New return", "~/", "Folder for the new return");
    return folder ? this.newReturn(folder, formIds) : false;
  };

  /** "Start from last year" after two folder choosers: the new return's folder, then last year's. */
  startFromLastYearInChosenFolders = async (formIds: readonly string[]): Promise<boolean> => {
    this.update({ outcome: "Choose an empty folder for the new return." });
    const folder = await this.chooseFolder("Start from last year", "~/", "Empty folder for this year's return");
    if (!folder) return false;
    this.update({ outcome: "Choose the folder of last year's return." });
    const lastYear = await this.chooseFolder("Start from last year", folder, "Last year's return folder");
    if (!lastYear) return false;
    return this.newReturn(folder, formIds, lastYear);
  };

  private async chooseFolder(what: string, start: string, title: string): Promise<string | null> {
    try {
      const { path } = await this.client.choosePath("folder", start, title);
      if (path === null) this.update({ outcome: "" });
      return path;
    } catch (failure) {
      this.update({ outcome: `${what}: ${errorText(failure)}` });
      return null;
    }
  }

  /** The user's pick of the lines to change (by line index), or null to bring none of this form's. */
  answerCarry = (picked: ReadonlySet<number> | null): void => {
    const answer = this.carryAnswer;
    this.carryAnswer = null;
    this.update({ carry: null });
    answer?.(picked);
  };

  private askCarry(question: CarryQuestion): Promise<ReadonlySet<number> | null> {
    return new Promise((resolve) => {
      this.carryAnswer = resolve;
      this.update({ carry: question });
    });
  }

  /**
   * Brings last year's values into the new forms' texts, form by form, each after the user
   * has seen and picked the lines it changes. What was found and brought, for the outcome.
   */
  private async bringLastYear(lastYear: string, texts: Map<FormDefinition, string>): Promise<LastYearOutcome> {
    const { files } = await this.client.listReturnFolder(lastYear);
    const found = lastYearFiles(files, [...texts.keys()], plainFileName);
    const outcome: LastYearOutcome = { brought: 0, found: [], missing: [], carryover: null };
    const inFolder = (name: string) => `${lastYear === "/" ? "" : lastYear}/${name}`;
    for (const [form, target] of texts) {
      const name = found.get(form.id);
      if (name === undefined) {
        outcome.missing.push(form.title);
        continue;
      }
      outcome.found.push(`${form.title} (${name})`);
      const path = inFolder(name);
      // Last year's federal output, when its run left one: this year's carry-over line can name it.
      const output = form.id === "us-1040" && files.some((file) => file.name === outputFileName(name)) ? inFolder(outputFileName(name)) : null;
      // Refused by the host, with its size, before a huge file reaches the page to be read whole.
      const source = (await this.client.readTextFile(path, LAST_YEAR_MAX_BYTES)).content;
      const changes = lastYearChanges(target, source, output);
      if (changes.length === 0) continue;
      const { unplaced } = carryValues(target, source, templateModel);
      const picked = await this.askCarry({ path, source, target, changes, unplaced, lastYear: true });
      if (picked === null || picked.size === 0) continue;
      texts.set(form, bringLastYear(target, source, output, picked));
      if (output !== null && changes.some((change) => change.key === CARRYOVER_KEY && picked.has(change.lineIndex))) outcome.carryover = output;
      outcome.brought++;
    }
    return outcome;
  }

  /** Opens a form of the folder in the editor (after the unsaved-changes question). */
  openForm = (path: string): Promise<void> => this.editor.openFile(path);

  /**
   * "New return": copies each chosen form's blank template into the folder under
   * its plain name, each naming the full path of the outputs it reads among the
   * chosen forms, then opens the first. Writes nothing when a name is taken: the forms are
   * made together by the host, each only where nothing has its name, and none is left when one
   * cannot be made (a name taken since the folder was listed, a full disk). With `lastYear`,
   * each form first takes the values of last year's file that the user picks.
   */
  newReturn = async (folder: string, formIds: readonly string[], lastYear?: string): Promise<boolean> => {
    const forms = formCatalogue.filter((form) => formIds.includes(form.id));
    const { otsRoot } = this.editor.open();
    const base = folder.replace(/\/+$/, "") || "/";
    const pathOf = (form: FormDefinition) => `${base === "/" ? "" : base}/${plainFileName(form)}`;
    this.update({ outcome: "", notes: [], figures: [], failure: "" });
    let brought: LastYearOutcome | null = null;
    try {
      const { files } = await this.client.listReturnFolder(base);
      const taken = forms.map(plainFileName).filter((name) => files.some((file) => file.name === name));
      if (taken.length > 0) {
        this.update({ outcome: `${taken.join(", ")} already in ${base}: nothing was written. Choose an empty folder.` });
        return false;
      }
      const texts = new Map<FormDefinition, string>();
      for (const form of forms) {
        let text = (await this.client.readTemplate(otsRoot, form.templatePath, form.titlePhrase)).content;
        for (const read of form.reads) {
          const source = forms.find((f) => f.id === read.form);
          const field = source && linkField(form, read.form, parseTemplate(text));
          if (source && field) text = rewriteField(text, field, outputFileName(pathOf(source)));
        }
        texts.set(form, text);
      }
      if (lastYear !== undefined) brought = await this.bringLastYear(lastYear.replace(/\/+$/, "") || "/", texts);
      await this.client.createTextFiles(
        base,
        [...texts].map(([form, content]) => ({ name: plainFileName(form), content })),
      );
    } catch (failure) {
      const taken = failureCode(failure) === "exists" ? " Nothing was written. Choose an empty folder." : "";
      this.update({ outcome: `${lastYear === undefined ? "New return" : "Start from last year"}: ${errorText(failure)}${taken}` });
      return false;
    }
    await this.editor.openFile(pathOf(forms[0] ?? findForm("us-1040")));
    await this.refresh();
    const from = brought === null ? "" : ` ${lastYearText(brought)}`;
    this.update({ outcome: `Started a return of ${forms.length} forms in ${base}.${from}` });
    return true;
  };
}
