// The whole return's state as the Return view shows it, and the pure steps that
// build it: the folder's form rows, the words of the progress and the figures of
// the whole return once it is computed.

import type { FormDefinition } from "../model/catalogue";
import type { FormStatus } from "../model/returnForms";
import type { SummaryTile } from "../model/results";
import type { CarryQuestion } from "./editorState";

export interface ReturnRow {
  name: string;
  path: string;
  form: FormDefinition;
  status: FormStatus;
  /** The headline figures of its output; empty when it has none, or when its run failed or read a failed one. */
  figures: SummaryTile[];
  /** Its output file beside it as last read, with the file's time in milliseconds; null when there is none. */
  output: { path: string; text: string; modified: number } | null;
  /** For a failed form, the field its reason names (by id in its text) and, in a list, the entry; null when none. */
  place?: { fieldId: string; entry: number | null } | null;
}

/** One figure of the whole return: the federal refund or amount owed, and each state's. */
export interface ReturnFigure {
  form: string;
  caption: string;
  amount: string;
}

export interface ReturnState {
  /** The folder of the open return; "" when the open return has no file. */
  folder: string;
  loading: boolean;
  /** Why the folder could not be read; "" when it was. */
  failure: string;
  rows: ReturnRow[];
  running: boolean;
  /** "Computing California 540, 3 of 5" while "Compute all" runs. */
  progress: string;
  /** How the last "Compute all" ended; "" before one. */
  outcome: string;
  /** Loops that did not settle, in words. */
  notes: string[];
  /** The whole return's figures after the last "Compute all" that ran to its end. */
  figures: ReturnFigure[];
  /** "Start from last year": the lines of one form that last year's file would change, asked before anything is written. */
  carry: CarryQuestion | null;
}

export const initialReturnState: ReturnState = {
  folder: "",
  loading: false,
  failure: "",
  rows: [],
  running: false,
  progress: "",
  outcome: "",
  notes: [],
  figures: [],
  carry: null,
};

/** "Computing California 540, 3 of 5", with the round when a loop goes round again. */
export function progressText(title: string, position: number, total: number, round: number): string {
  return `Computing ${title}, ${position} of ${total}${round > 1 ? ` (round ${round})` : ""}`;
}

/** The words for a loop that was still changing after its last round. */
export function unsettledText(titles: readonly string[], rounds: number): string {
  const names = titles.length <= 2 ? titles.join(" and ") : `${titles.slice(0, -1).join(", ")} and ${titles[titles.length - 1]}`;
  return `${names} read each other and still changed after ${rounds} rounds; check their figures.`;
}

/** The federal return's refund or amount owed, then each state's, as the rows' figures give them. */
export function wholeReturnFigures(rows: readonly ReturnRow[]): ReturnFigure[] {
  const figures: ReturnFigure[] = [];
  const main = rows.filter((row) => row.form.id === "us-1040" || row.form.category === "State");
  main.sort((a, b) => Number(a.form.category === "State") - Number(b.form.category === "State"));
  for (const row of main) {
    // A refund of zero says nothing when an amount is owed.
    const money = row.figures.filter((tile) => tile.part === "refund" || tile.part === "owed");
    const tile = money.find((t) => !/^-?0(\.0+)?$/.test(t.amount)) ?? money[0];
    if (tile) figures.push({ form: row.form.title, caption: tile.caption, amount: tile.amount });
  }
  return figures;
}

/** The plain file name a new return gives a form: its usual name without the year (`US_1040.txt`, `CA_540.txt`). */
export function plainFileName(form: FormDefinition): string {
  return form.defaultFileName.replace(/_2025(?=\.txt$)/, "");
}
