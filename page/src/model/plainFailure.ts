// The host tells a failure in the system's own words ("Could not read file /a/b.txt:
// No such file or directory (os error 2)"). People read a sentence first; the system's
// text stays after it, in brackets, for those who need the exact cause.

/** A failure the host answered (a CommandFailure): its text and its stable code. */
export interface CodedFailure {
  readonly message: string;
  readonly code: string;
}

/**
 * What went wrong, said to a person: the failure code it comes with (the host's kind of failure),
 * and the system's error number it stands for where one code covers several causes. The first
 * cause of "not_found" and of "permission_denied" is said too when the reason has no number of
 * that code.
 */
const CAUSES: ReadonlyArray<[code: string, number: number, cause: string]> = [
  ["not_found", 2, "it is not there"],
  ["not_found", 20, "part of the path is a file, not a folder"],
  ["permission_denied", 13, "you do not have permission"],
  ["permission_denied", 1, "the system does not allow it"],
  ["permission_denied", 30, "the disk can only be read"],
  ["exists", 17, "something of that name is already there"],
  ["too_large", 27, "the file is too large"],
  ["too_large", 36, "the name is too long"],
  ["invalid", 21, "it is a folder, not a file"],
  ["invalid", 40, "the path goes round in a loop of links"],
  ["busy", 26, "the program file is busy"],
  ["failed", 5, "the disk could not be read or written"],
  ["failed", 8, "it is not a program this computer can run"],
  ["failed", 12, "the computer ran out of memory"],
  ["failed", 24, "too many files are open"],
  ["failed", 28, "the disk is full"],
  ["failed", 122, "your disk quota is used up"],
];
const SAID_WITHOUT_NUMBER = new Set(["not_found", "permission_denied"]);

/** What Velltax was doing, from the start of the host's text, as a person would say it. */
const DOINGS: ReadonlyArray<[stem: string, doing: string]> = [
  ["Could not read file ", "open"],
  ["Could not write file ", "save"],
  ["Could not list folder ", "look into the folder"],
  ["Could not create work directory ", "make the working folder"],
  ["Could not write solver input ", "write the solver's input file"],
  ["Could not run solver ", "start the solver"],
  ["Could not run PDF filler ", "start the PDF filler"],
  ["Could not read PDF ", "read the PDF"],
  ["Could not put the PDF in place at ", "put the filled PDF at"],
  ["Could not read template ", "open the template"],
];

/** Whole texts of the host that name no system error but still need plain words, with their codes. */
const SENTENCES: ReadonlyArray<[code: string, pattern: RegExp, sentence: (match: RegExpMatchArray) => string]> = [
  ["not_found", /^OpenTaxSolver folder does not exist: (.+)$/s, (m) => `There is no folder ${m[1]}: choose your OpenTaxSolver folder again.`],
  [
    "not_found",
    /^Bundled OpenTaxSolver files were not found\.$/,
    () => "Velltax could not find the OpenTaxSolver copy it came with: choose your own OpenTaxSolver folder.",
  ],
  ["failed", /^Could not resolve project directory\.$/, () => "Velltax could not tell where it is installed, so it cannot find the copy it came with."],
  ["not_found", /^Solver binary does not exist: (.+)$/s, (m) => `This form's solver is not in the OpenTaxSolver folder: ${m[1]} is missing.`],
  ["not_found", /^PDF filler does not exist: (.+)$/s, (m) => `The OpenTaxSolver folder has no PDF filler: ${m[1]} is missing.`],
  ["not_found", /^Solver output file does not exist: (.+)$/s, (m) => `The solver wrote no output file: ${m[1]} is missing.`],
  ["invalid", /^(.+) is not a regular file\.$/s, (m) => `${m[1]} is not an ordinary file (it may be a folder or a device), so Velltax cannot use it.`],
  ["too_large", /^(.+) is larger than 256 MiB\.$/s, (m) => `${m[1]} is too large for a tax return: Velltax reads files up to 256 MiB.`],
];

// "{stem}{path}: {reason}", the reason last and free of colons, as the system gives it.
const SYSTEM_FAILURE = /^(.*): ([^:]*)$/s;
const ERROR_NUMBER = /\(os error (\d+)\)$/;
const NOT_TEXT = "stream did not contain valid UTF-8";

/**
 * Why it failed, in plain words. A failure the host answered is told by its code; the system's
 * number in its reason only picks among the causes of that code. A text with no code (one kept
 * as text alone) is told by its number.
 */
function causeOf(code: string, reason: string): string | undefined {
  if (reason === NOT_TEXT && (code === "" || code === "invalid")) return "it is not a text file";
  const found = reason.match(ERROR_NUMBER);
  const number = found ? Number(found[1]) : undefined;
  const causes = code === "" ? CAUSES : CAUSES.filter(([of]) => of === code);
  const exact = causes.find(([, of]) => of === number);
  if (exact) return exact[2];
  if (code !== "" && SAID_WITHOUT_NUMBER.has(code)) return causes[0][2];
  return undefined;
}

/**
 * The failure as a plain sentence followed by the host's exact text in brackets; a text
 * the page itself wrote, or one not known here, comes back as it is. A host's failure is told
 * by its code; a bare text, by its words.
 */
export function plainFailure(failure: CodedFailure | string): string {
  const text = typeof failure === "string" ? failure : failure.message;
  const code = typeof failure === "string" ? "" : failure.code;
  for (const [of, pattern, sentence] of SENTENCES) {
    if (code !== "" && code !== of) continue;
    const match = text.match(pattern);
    if (match) return `${sentence(match)} (${text})`;
  }
  const stem = DOINGS.find(([start]) => text.startsWith(start));
  const split = stem && text.match(SYSTEM_FAILURE);
  if (!stem || !split) return text;
  const [, place, reason] = split;
  const path = place.slice(stem[0].length);
  if (path === "") return text;
  const cause = causeOf(code, reason);
  if (cause === undefined) return `Velltax could not ${stem[1]} ${path}. (${reason})`;
  return `Velltax could not ${stem[1]} ${path}: ${cause}. (${reason})`;
}
