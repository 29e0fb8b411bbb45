import { filterFields, type TemplateField } from "../model/template";
import type { EditorStore } from "./editorStore";

/** Shows the fields view and puts the caret in the field's control, clearing a search that hides it. */
export function goToField(store: EditorStore, field: TemplateField): void {
  if (filterFields([field], store.getState().searchText).length === 0) store.setSearchText("");
  store.setActiveTab("fields");
  // The control exists once the fields view is drawn, after this task; focusing scrolls it into view.
  setTimeout(() => {
    const control = document.querySelector(`[data-field="${field.id}"]`)?.querySelector<HTMLElement>("input, select");
    control?.focus();
  });
}
