import { filterFields, type TemplateField } from "../model/template";
import type { EditorStore } from "../store/editorStore";

/**
 * Shows the fields view and puts the caret in the field's control, or in a list in the
 * value box of entry `entry` (its position among the field's entries), clearing a search that hides it.
 */
export function goToField(store: EditorStore, field: TemplateField, entry: number | null = null): void {
  if (filterFields([field], store.getState().searchText).length === 0) store.setSearchText("");
  store.setActiveTab("fields");
  // The control exists once the fields view is drawn, after this task; focusing scrolls it into view.
  setTimeout(() => {
    const card = document.querySelector(`[data-field="${field.id}"]`);
    const row = entry === null ? null : card?.querySelector<HTMLElement>(`[data-entry="${entry}"] .entry-row__value`);
    (row ?? card?.querySelector<HTMLElement>("input, select"))?.focus();
  });
}
