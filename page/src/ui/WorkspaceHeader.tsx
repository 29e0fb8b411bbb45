import type { ComponentChildren } from "preact";
import type { FormDefinition } from "../model/catalogue";
import type { EditorTab } from "./editorStore";

const TABS: readonly [EditorTab, string][] = [
  ["wizard", "Wizard"],
  ["fields", "Fields"],
  ["raw", "Raw"],
  ["results", "Results"],
];

interface Props {
  activeTab: EditorTab;
  selectedForm: FormDefinition;
  onTabChange: (tab: EditorTab) => void;
  /** Unsaved changes, marked beside the form's title. */
  edited?: boolean;
  /** Controls shown before the tabs. */
  children?: ComponentChildren;
}

export function WorkspaceHeader({ activeTab, selectedForm, onTabChange, edited = false, children }: Props) {
  const wizard = activeTab === "wizard";
  return (
    <header class="workspace-header">
      <div>
        <p class="eyebrow">{wizard ? "IRS-guided checklist" : selectedForm.category}</p>
        <h2>
          {wizard ? "Velltax tax filing wizard" : selectedForm.title}
          {edited && !wizard && <span class="edited-mark">Edited</span>}
        </h2>
      </div>
      {children}
      <div class="tab-list" role="tablist" aria-label="Editor views">
        {TABS.map(([tab, text]) => (
          <button
            key={tab}
            type="button"
            class={tab === activeTab ? "is-active" : undefined}
            onClick={() => onTabChange(tab)}
          >
            {text}
          </button>
        ))}
      </div>
    </header>
  );
}
