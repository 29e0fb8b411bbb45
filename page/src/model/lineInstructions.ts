// The help texts of a form's lines that an OpenTaxSolver copy may hold in
// src/formdata/<name>_instructions.dat: an entry per line, "[L1] Heading" and the
// text below it, blank lines between paragraphs, "- " before a list item.

/** A paragraph or a list item of a line's help, its lines joined by spaces. */
export interface InstructionBlock {
  kind: "paragraph" | "item";
  text: string;
}

export interface LineInstruction {
  heading: string;
  blocks: readonly InstructionBlock[];
}

/** A form's line help by the key between the brackets. */
export type LineInstructions = ReadonlyMap<string, LineInstruction>;

export const NO_INSTRUCTIONS: LineInstructions = new Map();

/**
 * The names a form's instruction file may have in a copy, the usual one first. Copies differ in
 * which files they ship, so each is looked for.
 */
const INSTRUCTION_NAMES: Readonly<Record<string, readonly string[]>> = {
  "us-1040": ["f1040"],
  "us-1040-sched-c": ["f1040sc"],
  "us-1040-sched-se": ["f1040sse"],
  "form-2210": ["f2210"],
  "form-8606": ["f8606"],
  "form-8812": ["f8812"],
  "form-8829": ["f8829"],
  "hsa-8889": ["f8889"],
  "form-8959": ["f8959"],
  "form-8960": ["f8960"],
  "form-8995": ["f8995"],
  "ca-540": ["CA_540"],
  "ca-5805": ["CA_5805"],
  "ma-1": ["MA_1"],
  "mi-1040": ["MI_1040"],
  "nc-d400": ["NC"],
  "nj-1040": ["NJ_1040"],
  "ny-it201": ["NY_it201"],
  "oh-it1040": ["OH_PIT_IT1040"],
  "or-40": ["OR_40"],
  "pa-40": ["PA"],
  "va-760": ["VA_760"],
};

/** Where a form's instruction files may stand, relative to the copy's folder; none for a form without any. */
export const instructionPaths = (formId: string): string[] =>
  (INSTRUCTION_NAMES[formId] ?? []).map((name) => `src/formdata/${name}_instructions.dat`);

/** The IRS's own page of each federal form, with its official instructions. */
const OFFICIAL_PAGES: Readonly<Record<string, string>> = {
  "us-1040": "https://www.irs.gov/forms-pubs/about-form-1040",
  "us-1040-sched-c": "https://www.irs.gov/forms-pubs/about-schedule-c-form-1040",
  "us-1040-sched-se": "https://www.irs.gov/forms-pubs/about-schedule-se-form-1040",
  "form-2210": "https://www.irs.gov/forms-pubs/about-form-2210",
  "form-6781": "https://www.irs.gov/forms-pubs/about-form-6781",
  "form-8606": "https://www.irs.gov/forms-pubs/about-form-8606",
  "form-8812": "https://www.irs.gov/forms-pubs/about-schedule-8812-form-1040",
  "form-8829": "https://www.irs.gov/forms-pubs/about-form-8829",
  "hsa-8889": "https://www.irs.gov/forms-pubs/about-form-8889",
  "form-8959": "https://www.irs.gov/forms-pubs/about-form-8959",
  "form-8960": "https://www.irs.gov/forms-pubs/about-form-8960",
  "form-8995": "https://www.irs.gov/forms-pubs/about-form-8995",
};

/** The tax agency's page of the form and its instructions; null where none is known. */
export const officialPage = (formId: string): string | null => OFFICIAL_PAGES[formId] ?? null;

const ENTRY = /^\[([^\]]*)\]\s*(.*)$/;

/** The entries of an instruction file; anything before the first "[" line (the "Instructions:" line) is no entry. */
export function readInstructions(text: string): Map<string, LineInstruction> {
  const entries = new Map<string, LineInstruction>();
  let blocks: InstructionBlock[] | null = null;
  // The block still taking lines: a paragraph or item goes on until a blank line or the next item.
  let open: InstructionBlock | null = null;
  for (const raw of text.split(/\r\n?|\n/)) {
    const line = raw.trimEnd();
    if (line.startsWith("[")) {
      const entry = ENTRY.exec(line);
      const key = entry?.[1].trim() ?? "";
      blocks = [];
      open = null;
      // A repeated key keeps its first entry, as a reader going down the file finds it first.
      if (key !== "" && !entries.has(key)) entries.set(key, { heading: entry![2].trim(), blocks });
      continue;
    }
    if (blocks === null) continue;
    const words = line.trim();
    if (words === "") {
      open = null;
    } else if (words.startsWith("- ")) {
      open = { kind: "item", text: words.slice(2).trim() };
      blocks.push(open);
    } else if (open !== null) {
      open.text = `${open.text} ${words}`;
    } else {
      open = { kind: "paragraph", text: words };
      blocks.push(open);
    }
  }
  return entries;
}

/** The help of a line by its key as written ("L1a", "Your_First_Name:"): the whole key, else the key without its ":". */
export function instructionFor(instructions: LineInstructions, key: string): LineInstruction | undefined {
  return instructions.get(key) ?? (key.endsWith(":") ? instructions.get(key.slice(0, -1)) : undefined);
}
