// The line instructions of each form in each OpenTaxSolver folder, read once when first asked for.

import { isBundledRoot } from "../model/folderCheck";
import { instructionPaths, NO_INSTRUCTIONS, readInstructions, type LineInstructions } from "../model/lineInstructions";
import type { CommandClient } from "../platform/commands";
import { failureCode } from "../platform/invoke";

export class LineInstructionsStore {
  private readonly read = new Map<string, Promise<LineInstructions>>();

  constructor(private readonly client: Pick<CommandClient, "readTemplate">) {}

  /**
   * The form's line instructions in the folder: the first of its instruction files the folder holds.
   * None for the shipped stand-in, which holds no instruction files, or when a file cannot be read.
   */
  forForm(otsRoot: string, formId: string): Promise<LineInstructions> {
    if (isBundledRoot(otsRoot)) return Promise.resolve(NO_INSTRUCTIONS);
    const key = `${otsRoot}\u0000${formId}`;
    let found = this.read.get(key);
    if (!found) this.read.set(key, (found = this.firstFile(otsRoot, instructionPaths(formId))));
    return found;
  }

  private async firstFile(otsRoot: string, paths: readonly string[]): Promise<LineInstructions> {
    for (const path of paths) {
      try {
        return readInstructions((await this.client.readTemplate(otsRoot, path)).content);
      } catch (failure) {
        // Help is an extra: a file that is there but cannot be read shows no help rather than an error.
        if (failureCode(failure) !== "not_found") return NO_INSTRUCTIONS;
      }
    }
    return NO_INSTRUCTIONS;
  }
}
