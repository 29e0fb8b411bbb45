// Text lines that name another file: a form's output that this form reads (a state
// return names the federal return's output) or a spreadsheet of trades. A solver
// opens such a name as written: an absolute path as it is, any other name from the
// folder it runs in (it never expands "~"). These rules find the lines, the places
// worth looking at for each name, the folder a run should start in so that the
// names resolve, and what to tell the user about each name.

import { folderOf, namesOutputFile } from "./outputFiles";
import type { TemplateField } from "./template";

/** What a linked file is, for the advice when it is missing. */
export type LinkTarget =
  | { kind: "output"; form: string | null }
  | { kind: "trades" };

export interface FileLink {
  field: TemplateField;
  /** The name as the solver reads it: the line's value, trimmed. "" when the line names nothing yet. */
  name: string;
  target: LinkTarget;
}

// Keys the 2025 forms use for other forms' outputs, without their ":" (compared in any letter case).
const FEDERAL_KEYS = /^(FederalReturn|FedReturn|FileName|FileName1040|Form1040FileName|Federal_?Output_?File)$/i;
const SCHEDULE_C_KEYS = /^FileNameSchC$/i;
const FORM_KEY = /^Form(\d{4})FileName$/i;
const TRADES_KEY = /^f8949_spreadsheet/i;
// Any other key that says it holds a file name.
const FILE_NAME_KEY = /file_?name|output_?file/i;
// A value that is a file of the kinds the solvers read.
const FILE_VALUE = /\.(txt|csv|tsv)$/i;

function targetOf(key: string, name: string): LinkTarget {
  if (TRADES_KEY.test(key)) return { kind: "trades" };
  if (FEDERAL_KEYS.test(key)) return { kind: "output", form: "the US 1040" };
  if (SCHEDULE_C_KEYS.test(key)) return { kind: "output", form: "Schedule C" };
  const form = FORM_KEY.exec(key);
  if (form) return { kind: "output", form: `Form ${form[1]}` };
  if (/\.(csv|tsv)$/i.test(name)) return { kind: "trades" };
  return { kind: "output", form: null };
}

/**
 * The link a field holds, or null when it names no file. A link is a text line or a
 * one-word value (never a list) whose key is one the forms use for file names, whose
 * description says it names an output file, or whose value is a .txt, .csv or .tsv file.
 */
export function fileLinkOf(field: TemplateField): FileLink | null {
  if (field.kind !== "text" && field.kind !== "word") return null;
  const key = field.key.endsWith(":") ? field.key.slice(0, -1) : field.key;
  if (key === "Title") return null;
  const name = field.value.trim();
  const named =
    TRADES_KEY.test(key) ||
    FEDERAL_KEYS.test(key) ||
    SCHEDULE_C_KEYS.test(key) ||
    FORM_KEY.test(key) ||
    FILE_NAME_KEY.test(key) ||
    namesOutputFile(field) ||
    FILE_VALUE.test(name);
  return named ? { field, name, target: targetOf(key, name) } : null;
}

export function fileLinks(fields: readonly TemplateField[]): FileLink[] {
  const links: FileLink[] = [];
  for (const field of fields) {
    const link = fileLinkOf(field);
    if (link) links.push(link);
  }
  return links;
}

/**
 * Where a name may be: "asWritten" an absolute name; "returnFolder" and "otsFolder"
 * a relative name from the return's folder or the OpenTaxSolver folder; "home" a
 * name that starts with "~/", read as the home folder (which the solver does not).
 */
export type Place = "asWritten" | "returnFolder" | "otsFolder" | "home";

export interface Candidate {
  place: Place;
  /** For "otsFolder", the name relative to that folder; else a path as the host takes it ("~/" is home). */
  path: string;
}

export function joinPath(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

/** The places worth a look for a name, given the return's file ("" when it has none). */
export function candidatePaths(name: string, filePath: string): Candidate[] {
  if (name === "") return [];
  if (name.startsWith("/")) return [{ place: "asWritten", path: name }];
  const candidates: Candidate[] = [];
  if (filePath !== "") candidates.push({ place: "returnFolder", path: joinPath(folderOf(filePath), name) });
  candidates.push({ place: "otsFolder", path: name });
  if (name.startsWith("~/")) candidates.push({ place: "home", path: name });
  return candidates;
}

/** What the host found at one candidate: its full path and whether a file is there. */
export interface Look {
  place: Place;
  path: string;
  found: boolean;
}

/**
 * "returnFolder": the return's own folder (or, with no file, the private scratch
 * folder); "otsFolder": the OpenTaxSolver folder, with the return's full path as the
 * solver's argument, so that its output still lands beside the return.
 */
export type RunFolder = "returnFolder" | "otsFolder";

const foundAt = (looks: readonly Look[], place: Place) => looks.some((look) => look.place === place && look.found);

/**
 * The folder in which more of the relative names resolve; the return's own folder
 * when that is as many (so a return whose names all resolve beside it, or that names
 * nothing, runs there as before). A return with no file runs in its scratch folder.
 */
export function chooseRunFolder(looksByLink: readonly (readonly Look[])[], hasFile: boolean): RunFolder {
  if (!hasFile) return "returnFolder";
  let inReturn = 0;
  let inOts = 0;
  for (const looks of looksByLink) {
    if (foundAt(looks, "returnFolder")) inReturn++;
    if (foundAt(looks, "otsFolder")) inOts++;
  }
  return inOts > inReturn ? "otsFolder" : "returnFolder";
}

export interface LinkStatus {
  found: boolean;
  /** The full path the solver will open; null when it runs in the private scratch folder. */
  path: string | null;
  /** Where the file is when the solver will not find it there; its full path, offered to be written. */
  elsewhere: string | null;
  /** The status in plain words. */
  text: string;
}

function advice(target: LinkTarget): string {
  if (target.kind === "trades") return "choose the spreadsheet file";
  return `compute ${target.form ?? "that form"} first, or choose the file`;
}

/** What to tell about one named link, once the run folder is chosen. */
export function linkStatus(link: FileLink, looks: readonly Look[], runFolder: RunFolder, hasFile: boolean): LinkStatus {
  const relative = !link.name.startsWith("/");
  const looked = relative ? (hasFile ? looks.find((look) => look.place === runFolder) : undefined) : looks[0];
  const path = looked?.path ?? null;
  if (looked?.found) return { found: true, path, elsewhere: null, text: `Found: ${path}` };
  const other = looks.find((look) => look.found && look !== looked);
  const elsewhere = other?.path ?? null;
  if (path === null) {
    const where = `the return has no file yet, so the solver looks for ${link.name} in a private folder`;
    if (elsewhere !== null) return { found: false, path, elsewhere, text: `Not found: ${where}; the file is at ${elsewhere}.` };
    return { found: false, path, elsewhere, text: `Not found: ${where} — save the return beside the file, or choose the file.` };
  }
  if (elsewhere !== null) {
    return { found: false, path, elsewhere, text: `Not found where the solver will look (${path}); the file is at ${elsewhere}.` };
  }
  return { found: false, path, elsewhere, text: `Not found: ${path} — ${advice(link.target)}.` };
}

export interface LinkPlan {
  runFolder: RunFolder;
  /** One status per link, in the links' order; null for a line that names nothing. */
  statuses: (LinkStatus | null)[];
}

/** The run folder and each link's status, from what the host found for each link's candidates. */
export function planLinks(links: readonly FileLink[], looksByLink: readonly (readonly Look[])[], hasFile: boolean): LinkPlan {
  const runFolder = chooseRunFolder(looksByLink, hasFile);
  const statuses = links.map((link, index) =>
    link.name === "" ? null : linkStatus(link, looksByLink[index] ?? [], runFolder, hasFile),
  );
  return { runFolder, statuses };
}

/** The missing links of a plan, each as "key: where", for the question before a run. */
export function missingLinks(links: readonly FileLink[], plan: LinkPlan): string[] {
  const missing: string[] = [];
  links.forEach((link, index) => {
    const status = plan.statuses[index];
    if (status && !status.found) missing.push(`${link.field.label}: ${status.path ?? link.name}`);
  });
  return missing;
}

/** The host's question for the links' candidates: paths as the page sends them, and names inside the OpenTaxSolver folder. */
export interface LookRequest {
  paths: string[];
  inOtsFolder: string[];
}

/** Each link's candidates, and the one request that asks about all of them. */
export function lookRequest(links: readonly FileLink[], filePath: string): { candidates: Candidate[][]; request: LookRequest } {
  const candidates = links.map((link) => candidatePaths(link.name, filePath));
  const request: LookRequest = { paths: [], inOtsFolder: [] };
  for (const candidate of candidates.flat()) {
    (candidate.place === "otsFolder" ? request.inOtsFolder : request.paths).push(candidate.path);
  }
  return { candidates, request };
}

interface FoundFile {
  path: string;
  found: boolean;
}

/** The host's answers (in the request's order) put back with each link's candidates. */
export function looksFrom(
  candidates: readonly (readonly Candidate[])[],
  answer: { paths: readonly FoundFile[]; inOtsFolder: readonly FoundFile[] },
): Look[][] {
  let atPath = 0;
  let inOts = 0;
  return candidates.map((list) =>
    list.map((candidate) => {
      const found = candidate.place === "otsFolder" ? answer.inOtsFolder[inOts++] : answer.paths[atPath++];
      return { place: candidate.place, path: found?.path ?? candidate.path, found: found?.found ?? false };
    }),
  );
}

/** What one look covers: the folder, the return's file and the names; a new look is due when it changes. */
export function linkCheckKey(otsRoot: string, filePath: string, links: readonly FileLink[]): string {
  return JSON.stringify([otsRoot, filePath, links.map((link) => [link.field.id, link.name])]);
}
