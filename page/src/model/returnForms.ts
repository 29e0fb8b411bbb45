// A whole return is one folder of form files that read each other's outputs
// through lines naming those outputs. These rules find the forms of a folder,
// which one reads which, the order to compute them in and what is out of date.

import { formCatalogue, type FormDefinition } from "./catalogue";
import { bestTitleMatch, titlePhrases } from "./formDetection";
import { namesOutputFile, outputFileName } from "./outputFiles";
import { parseTemplate, type TemplateField } from "./template";

/** A `.txt` file of the folder as the host lists it; times in milliseconds, null when there is no output. */
export interface FolderFile {
  name: string;
  /** The file's first line, as written. */
  firstLine: string;
  modified: number;
  outputModified: number | null;
}

/** A line of a form that names another form's output. */
export interface ReturnLink {
  key: string;
  value: string;
  /** The full path it names, relative names taken from the return's folder; "" when the line is empty. */
  target: string;
}

/** A form file of the folder with the links its text holds. */
export interface ReturnForm {
  file: FolderFile;
  form: FormDefinition;
  links: readonly ReturnLink[];
}

/**
 * The form a first line belongs to, as a solver decides: its phrase fits the
 * file's Title line, and the longest fitting phrase wins, so a form is not taken
 * for a shorter phrase its title contains. `phrases` by form id.
 */
export function recogniseForm(firstLine: string, phrases: ReadonlyMap<string, string | null> = titlePhrases): FormDefinition | null {
  const line = firstLine.replace(/^\uFEFF/, "");
  if (!line.startsWith("Title:")) return null;
  return bestTitleMatch(
    line.slice("Title:".length),
    formCatalogue.map((form) => [form, phrases.get(form.id)] as const),
  );
}

const bare = (key: string) => key.replace(/:$/, "");

/** The catalogue's line for reading `read` in `form`'s text: its own key, else the one line that says it names an output. */
export function linkField(form: FormDefinition, read: string, fields: readonly TemplateField[]): TemplateField | undefined {
  const entry = form.reads.find((r) => r.form === read);
  if (!entry) return undefined;
  const own = fields.find((field) => bare(field.key) === bare(entry.key));
  if (own || form.reads.length !== 1) return own;
  // Copies of the forms may name the line otherwise; its description still says what it holds.
  const described = fields.filter(namesOutputFile);
  return described.length === 1 ? described[0] : undefined;
}

/** Resolves `.` and `..` in an absolute path. */
function normalise(path: string): string {
  const parts: string[] = [];
  for (const part of path.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return "/" + parts.join("/");
}

/** The full path a link names, a relative name taken from the folder the solver runs in. */
export function linkTarget(folder: string, value: string): string {
  if (value === "") return "";
  return normalise(value.startsWith("/") ? value : `${folder}/${value}`);
}

/** The lines of a form's text that name other outputs: the catalogue's keys and lines that describe themselves so. */
export function linksOf(form: FormDefinition, text: string, folder: string): ReturnLink[] {
  const keys = new Set(form.reads.map((read) => bare(read.key)));
  return parseTemplate(text)
    .filter((field) => (field.kind === "word" || field.kind === "text") && (keys.has(bare(field.key)) || namesOutputFile(field)))
    .map((field) => ({ key: field.key, value: field.value, target: linkTarget(folder, field.value) }));
}

/** What each form of the folder reads: the forms of the folder whose output it names, and the named files that are missing. */
export interface ReadsOf {
  reads: string[];
  missing: string[];
}

/**
 * Who reads whom, by file name. A link to the output of a form of the folder is
 * an edge; a link to a file inside the folder that neither exists nor is such an
 * output is missing. Files outside the folder are not looked at here.
 */
export function readsOf(folder: string, forms: readonly ReturnForm[], names: ReadonlySet<string>): Map<string, ReadsOf> {
  const byOutput = new Map<string, string>();
  for (const { file } of forms) byOutput.set(normalise(`${folder}/${outputFileName(file.name)}`), file.name);
  const inFolder = normalise(folder) + "/";
  const result = new Map<string, ReadsOf>();
  for (const { file, links } of forms) {
    const reads: string[] = [];
    const missing: string[] = [];
    for (const link of links) {
      if (link.target === "") continue;
      const source = byOutput.get(link.target);
      if (source !== undefined) {
        if (!reads.includes(source)) reads.push(source);
      } else if (link.target.startsWith(inFolder) && !link.target.slice(inFolder.length).includes("/")) {
        if (!names.has(link.target.slice(inFolder.length))) missing.push(link.value);
      }
    }
    result.set(file.name, { reads, missing });
  }
  return result;
}

/** One step of the compute order: one form, or a loop of forms that read each other. */
export interface OrderStep {
  names: string[];
  loop: boolean;
}

/**
 * The order to compute in: every form after the forms it reads; forms that read
 * each other (directly or round about) make one loop step. Forms otherwise keep
 * the order given. Reads of names not among the forms are left out.
 */
export function computeOrder(names: readonly string[], reads: ReadonlyMap<string, readonly string[]>): OrderStep[] {
  const present = new Set(names);
  const edges = (name: string) => (reads.get(name) ?? []).filter((read) => present.has(read));
  // Tarjan's strongly connected components come out with every component after those it reaches.
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const steps: OrderStep[] = [];
  let counter = 0;
  const visit = (name: string) => {
    index.set(name, counter);
    low.set(name, counter);
    counter++;
    stack.push(name);
    onStack.add(name);
    for (const next of edges(name)) {
      if (!index.has(next)) {
        visit(next);
        low.set(name, Math.min(low.get(name)!, low.get(next)!));
      } else if (onStack.has(next)) {
        low.set(name, Math.min(low.get(name)!, index.get(next)!));
      }
    }
    if (low.get(name) === index.get(name)) {
      const members: string[] = [];
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        members.push(member);
      } while (member !== name);
      members.sort((a, b) => names.indexOf(a) - names.indexOf(b));
      steps.push({ names: members, loop: members.length > 1 || edges(name).includes(name) });
    }
  };
  for (const name of names) if (!index.has(name)) visit(name);
  return steps;
}

/** How many rounds a loop is computed at most before it is left unsettled. */
export const MAX_ROUNDS = 5;

export type FormStatus =
  | { kind: "notComputed" }
  | { kind: "computed" }
  | { kind: "edited" }
  | { kind: "stale"; changed: string }
  | { kind: "failed"; reason: string }
  | { kind: "readsFailed"; form: string }
  | { kind: "missing"; file: string };

/** What the page knows beyond the folder listing: the open form's unsaved edits, runs that failed and what runs read. */
export interface SessionFacts {
  /** File name of the form open with unsaved edits, if it is in this folder. */
  editedOpen?: string;
  /** File name -> the solver's reason, for forms whose last run failed on the text the file still holds. */
  failures?: ReadonlyMap<string, string>;
  /** File name -> file name of a form it reads -> digest of that form's output as its last good run read it. */
  lastRead?: ReadonlyMap<string, ReadonlyMap<string, string>>;
  /** File name -> digest of its output as it is now; absent when it has none. */
  outputs?: ReadonlyMap<string, string>;
}

/**
 * Each form's status. A form is out of date when an output it reads now holds
 * something else than its last run read, or when the form it reads was edited
 * since that form was computed. Where nothing was kept of what it read (it was
 * computed outside Velltax), it goes by the times: out of date when a form it
 * reads was edited or computed after it. Within a loop the members are computed in
 * turn until they settle, and each run saves its file again, so their times say
 * nothing about which came first: there only an edit counts. A form that reads
 * the output of a form whose last run failed says so, since that output is wrong.
 */
export function formStatuses(
  forms: readonly ReturnForm[],
  reads: ReadonlyMap<string, ReadsOf>,
  session: SessionFacts = {},
): Map<string, FormStatus> {
  const byName = new Map(forms.map((form) => [form.file.name, form]));
  const loopOf = new Map<string, number>();
  const order = computeOrder(
    forms.map((form) => form.file.name),
    new Map([...reads].map(([name, r]) => [name, r.reads])),
  );
  order.forEach((step, at) => step.names.forEach((name) => loopOf.set(name, at)));
  const edited = (name: string) => name === session.editedOpen;
  const statuses = new Map<string, FormStatus>();
  for (const { file } of forms) {
    const facts = reads.get(file.name) ?? { reads: [], missing: [] };
    const failure = session.failures?.get(file.name);
    const computedAt = file.outputModified;
    const failedRead = facts.reads.find((name) => name !== file.name && session.failures?.has(name));
    const lastRead = session.lastRead?.get(file.name);
    let status: FormStatus;
    if (failure !== undefined) status = { kind: "failed", reason: failure };
    else if (failedRead !== undefined) status = { kind: "readsFailed", form: byName.get(failedRead)!.form.title };
    else if (facts.missing.length > 0) status = { kind: "missing", file: facts.missing[0] };
    else if (computedAt === null) status = { kind: "notComputed" };
    else if (edited(file.name) || file.modified > computedAt) status = { kind: "edited" };
    else {
      const changed = facts.reads.find((name) => {
        const read = byName.get(name)!.file;
        if (edited(name)) return true;
        // Edited since it was computed: its output is still to change.
        if (read.outputModified === null || read.modified > read.outputModified) return true;
        const held = lastRead?.get(name);
        if (held !== undefined) return held !== (session.outputs?.get(name) ?? "");
        if (loopOf.get(name) === loopOf.get(file.name)) return false;
        return read.modified > computedAt || read.outputModified > computedAt;
      });
      status = changed ? { kind: "stale", changed: byName.get(changed)!.form.title } : { kind: "computed" };
    }
    statuses.set(file.name, status);
  }
  return statuses;
}

/** A status in plain words. */
export function statusText(status: FormStatus): string {
  switch (status.kind) {
    case "notComputed":
      return "Not computed yet";
    case "computed":
      return "Computed";
    case "edited":
      return "Edited since computed";
    case "stale":
      return `Computed before ${status.changed} changed`;
    case "failed":
      return `Failed: ${status.reason}`;
    case "readsFailed":
      return `Reads the output of ${status.form}, whose last run failed`;
    case "missing":
      return `${status.file} is missing`;
  }
}
