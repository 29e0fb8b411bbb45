// Where a spreadsheet named on a return's line lies: the solver opens a relative name from
// the folder it runs in, which for a return that has a file is the return's own folder.

import type { TemplateField } from "../template";
import { folderOf } from "../outputFiles";

/** A text line naming a trades spreadsheet ("f8949_spreadsheet-A/D:"). */
export const namesSpreadsheet = (field: Pick<TemplateField, "key" | "kind">): boolean =>
  field.kind === "text" && /^f8949_spreadsheet-/i.test(field.key);

export type SpreadsheetPlace = { ok: true; path: string } | { ok: false; reason: string };

/** The spreadsheet's full path, from its name on the line and the return's file ("" when it has none). */
export function spreadsheetPath(name: string, returnPath: string): SpreadsheetPlace {
  const trimmed = name.trim();
  if (trimmed.startsWith("/")) return { ok: true, path: trimmed };
  if (returnPath === "")
    return { ok: false, reason: "Save the return first: the solver reads a spreadsheet named without a full path from the return's folder." };
  const folder = folderOf(returnPath);
  return { ok: true, path: (folder === "/" ? "" : folder) + "/" + trimmed };
}

/** A name for a new spreadsheet beside the return: "{return stem}_trades_{boxes}.csv". */
export function suggestedName(returnPath: string, key: string): string {
  const base = returnPath.slice(returnPath.lastIndexOf("/") + 1).replace(/\.[^.]*$/, "") || "return";
  const boxes = key.replace(/^f8949_spreadsheet-/i, "").replace(/:$/, "").replace(/[^A-Za-z0-9]+/g, "");
  return `${base}_trades_${boxes || "trades"}.csv`;
}
