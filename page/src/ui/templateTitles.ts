// The "Title:" lines of the catalogue's templates in each OpenTaxSolver folder,
// read as needed and kept per folder text, so a loaded return can be matched to
// its form and a computation checked against the selected form.

import type { FormDefinition } from "../model/catalogue";
import { bestTitleMatch, titleOf } from "../model/formDetection";
import type { CommandClient } from "../platform/commands";

export class TemplateTitles {
  /** Folder text -> form id -> title; null for a template without a title or one that could not be read. */
  private readonly byFolder = new Map<string, Map<string, string | null>>();

  constructor(private readonly client: CommandClient) {}

  private folder(otsRoot: string): Map<string, string | null> {
    let titles = this.byFolder.get(otsRoot);
    if (!titles) this.byFolder.set(otsRoot, (titles = new Map()));
    return titles;
  }

  /** The title already read for a form in a folder; undefined when it has not been read. */
  known(otsRoot: string, form: FormDefinition): string | null | undefined {
    return this.byFolder.get(otsRoot)?.get(form.id);
  }

  remember(otsRoot: string, form: FormDefinition, template: string): void {
    this.folder(otsRoot).set(form.id, titleOf(template));
  }

  /** Forgets a folder's titles: its files may have changed. */
  forget(otsRoot: string): void {
    this.byFolder.delete(otsRoot);
  }

  /**
   * The form whose template title the file's title holds, the longest such
   * title winning (`first` among equals, then catalogue order); every template
   * of the folder not read yet is read first. Null when no title fits.
   */
  async formWithTitle(
    otsRoot: string,
    title: string,
    first: FormDefinition,
    forms: readonly FormDefinition[],
  ): Promise<FormDefinition | null> {
    const titles = this.folder(otsRoot);
    const order = [first, ...forms.filter((f) => f !== first)];
    for (const form of order) {
      if (titles.has(form.id)) continue;
      try {
        titles.set(form.id, titleOf((await this.client.readTemplate(otsRoot, form.templatePath)).content));
      } catch {
        // A form without a readable template in this folder matches nothing.
        titles.set(form.id, null);
      }
    }
    return bestTitleMatch(title, order.map((form) => [form, titles.get(form.id)] as const));
  }
}
