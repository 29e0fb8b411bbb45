// The host tells a failure in the system's own words ("Could not read file /a/b.txt:
// No such file or directory (os error 2)"). People read a sentence first; the system's
// text stays after it, in brackets, for those who need the exact cause.

/** What the system's error number means, said to a person. */
const CAUSES: Record<number, string> = {
  1: "the system does not allow it",
  2: "it is not there",
  5: "the disk could not be read or written",
  8: "it is not a program this computer can run",
  12: "the computer ran out of memory",
  13: "you do not have permission",
  17: "something of that name is already there",
  20: "part of the path is a file, not a folder",
  21: "it is a folder, not a file",
  24: "too many files are open",
  26: "the program file is busy",
  27: "the file is too large",
  28: "the disk is full",
  30: "the disk can only be read",
  36: "the name is too long",
  40: "the path goes round in a loop of links",
  122: "your disk quota is used up",
};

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

/** Whole texts of the host that name no system error but still need plain words. */
const SENTENCES: ReadonlyArray<[pattern: RegExp, sentence: (match: RegExpMatchArray) => string]> = [
  [/^OpenTaxSolver folder does not exist: (.+)$/s, (m) => `There is no folder ${m[1]}: choose your OpenTaxSolver folder again.`],
  [
    /^Bundled OpenTaxSolver files were not found\.$/,
    () => "Velltax could not find the OpenTaxSolver copy it came with: choose your own OpenTaxSolver folder.",
  ],
  [/^Could not resolve project directory\.$/, () => "Velltax could not tell where it is installed, so it cannot find the copy it came with."],
  [/^Solver binary does not exist: (.+)$/s, (m) => `This form's solver is not in the OpenTaxSolver folder: ${m[1]} is missing.`],
  [/^PDF filler does not exist: (.+)$/s, (m) => `The OpenTaxSolver folder has no PDF filler: ${m[1]} is missing.`],
  [/^Solver output file does not exist: (.+)$/s, (m) => `The solver wrote no output file: ${m[1]} is missing.`],
  [/^(.+) is not a regular file\.$/s, (m) => `${m[1]} is not an ordinary file (it may be a folder or a device), so Velltax cannot use it.`],
  [/^(.+) is larger than 256 MiB\.$/s, (m) => `${m[1]} is too large for a tax return: Velltax reads files up to 256 MiB.`],
];

// "{stem}{path}: {reason}", the reason last and free of colons, as the system gives it.
const SYSTEM_FAILURE = /^(.*): ([^:]*)$/s;
const ERROR_NUMBER = /\(os error (\d+)\)$/;
const NOT_TEXT = "stream did not contain valid UTF-8";

/**
 * The failure as a plain sentence followed by the host's exact text in brackets; a text
 * the page itself wrote, or one not known here, comes back as it is.
 */
export function plainFailure(text: string): string {
  for (const [pattern, sentence] of SENTENCES) {
    const match = text.match(pattern);
    if (match) return `${sentence(match)} (${text})`;
  }
  const stem = DOINGS.find(([start]) => text.startsWith(start));
  const split = stem && text.match(SYSTEM_FAILURE);
  if (!stem || !split) return text;
  const [, place, reason] = split;
  const path = place.slice(stem[0].length);
  if (path === "") return text;
  let cause: string | undefined;
  if (reason === NOT_TEXT) cause = "it is not a text file";
  else {
    const number = reason.match(ERROR_NUMBER);
    cause = number ? CAUSES[Number(number[1])] : undefined;
  }
  if (cause === undefined) return `Velltax could not ${stem[1]} ${path}. (${reason})`;
  return `Velltax could not ${stem[1]} ${path}: ${cause}. (${reason})`;
}
