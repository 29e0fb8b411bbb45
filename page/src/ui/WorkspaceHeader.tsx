import type { ComponentChildren } from "preact";
import type { FormDefinition } from "../model/catalogue";
import type { EditorTab } from "../store/editorState";

const TABS: readonly [EditorTab, string][] = [
  ["wizard", "Wizard"],
  ["fields", "Fields"],
  ["raw", "Raw"],
  ["results", "Results"],
  ["return", "Return"],
];

/** Every tab, in order. */
export const EDITOR_TABS: readonly EditorTab[] = TABS.map(([tab]) => tab);

/** The id of the element that holds the active view, which every tab controls. */
export const VIEW_PANEL_ID = "editor-view";
export const tabId = (tab: EditorTab): string => `editor-tab-${tab}`;

// The arrow keys step through the tabs and wrap around; Home and End go to the ends.
const STEPS: Record<string, (index: number) => number> = {
  ArrowRight: (index) => (index + 1) % TABS.length,
  ArrowLeft: (index) => (index + TABS.length - 1) % TABS.length,
  Home: () => 0,
  End: () => TABS.length - 1,
};

interface Props {
  activeTab: EditorTab;
  selectedForm: FormDefinition;
  onTabChange: (tab: EditorTab) => void;
  /** Unsaved changes, marked beside the form's title. */
  edited?: boolean;
  /** The figure the working text gives now, on the line above the title (which keeps to its one line). */
  figure?: ComponentChildren;
  /** Controls shown before the tabs. */
  children?: ComponentChildren;
}

export function WorkspaceHeader({ activeTab, selectedForm, onTabChange, edited = false, figure, children }: Props) {
  const wizard = activeTab === "wizard";
  const onKeyDown = (event: KeyboardEvent) => {
    const step = STEPS[event.key];
    if (!step) return;
    event.preventDefault();
    const [tab] = TABS[step(TABS.findIndex(([t]) => t === activeTab))];
    // Focus follows the selection; every tab stays drawn, so the button is there already.
    (event.currentTarget as HTMLElement).querySelector<HTMLElement>(`#${tabId(tab)}`)?.focus();
    onTabChange(tab);
  };
  return (
    <header class="workspace-header">
      <div>
        <p class="eyebrow">
          {wizard ? "IRS-guided checklist" : selectedForm.category}
          {!wizard && figure}
        </p>
        <h2>
          {wizard ? "Velltax tax filing wizard" : selectedForm.title}
          {edited && !wizard && <span class="edited-mark">Edited</span>}
        </h2>
      </div>
      {children}
      <div class="tab-list" role="tablist" aria-label="Editor views" onKeyDown={onKeyDown}>
        {TABS.map(([tab, text]) => (
          <button
            key={tab}
            id={tabId(tab)}
            type="button"
            role="tab"
            aria-selected={tab === activeTab}
            aria-controls={VIEW_PANEL_ID}
            tabIndex={tab === activeTab ? 0 : -1}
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
