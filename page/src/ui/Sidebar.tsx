import { Calculator, FileInput, FileOutput, FolderOpen, Play, RefreshCw, Save, Square } from "lucide-preact";
import { findForm, formsInCategory } from "../model/catalogue";
import type { FileSlice, FolderSlice } from "../store/editorState";
import type { EditorStore } from "../store/editorStore";
import { formsNotInCopy, NOT_IN_COPY } from "../store/folder";
import { FolderField } from "./FolderField";
import { withShortcut } from "./shortcuts";
import { TextInput } from "./TextInput";

/** The store's actions the sidebar's controls call. */
export type SidebarActions = Pick<
  EditorStore,
  | "setOtsRoot"
  | "settleFolder"
  | "chooseOtsFolder"
  | "selectForm"
  | "loadTemplate"
  | "setLoadPath"
  | "chooseFileToLoad"
  | "loadFile"
  | "bringValues"
  | "setSavePath"
  | "saveAs"
  | "saveFile"
  | "setInputFileName"
  | "computeTax"
  | "stopSolver"
>;

interface Props {
  file: FileSlice;
  folder: Pick<FolderSlice, "otsRoot" | "folderCheck">;
  /** A command is outstanding here or in the Return view. */
  busy: boolean;
  /** A solver run or PDF fill is outstanding: "Compute tax" becomes "Stop". */
  running: boolean;
  actions: SidebarActions;
  /** Opens the "Keyboard shortcuts" list. */
  onShowShortcuts?: () => void;
}

interface Chooser {
  label: string;
  /** The tooltip, when it says more than the label (a shortcut). */
  tip?: string;
  icon: typeof FolderOpen;
  onClick: () => void;
  disabled?: boolean;
}

const CATEGORIES = ["Federal", "State"] as const;

interface TextFieldProps {
  caption: string;
  value: string;
  onChange: (text: string) => void;
  /** A hint and the id prefix of the field's parts, so the hint is read as the description, not the name. */
  hint?: { text: string; id: string };
  chooser?: Chooser;
}

function TextField(props: TextFieldProps) {
  const { hint, chooser } = props;
  const input = (
    <TextInput
      value={props.value}
      spellcheck={false}
      aria-labelledby={hint && `${hint.id}-caption`}
      aria-describedby={hint && `${hint.id}-hint`}
      onValue={props.onChange}
    />
  );
  return (
    <label class="field-stack">
      <span id={hint && `${hint.id}-caption`}>{props.caption}</span>
      {chooser ? (
        // The desktop's file chooser beside the typed path.
        <div class="path-row">
          {input}
          <button
            type="button"
            class="icon-button"
            aria-label={chooser.label}
            title={chooser.tip ?? chooser.label}
            disabled={chooser.disabled}
            onClick={() => chooser.onClick()}
          >
            <chooser.icon size={17} aria-hidden="true" />
          </button>
        </div>
      ) : (
        input
      )}
      {hint && <small id={`${hint.id}-hint`}>{hint.text}</small>}
    </label>
  );
}

/** File and solver controls. Whatever starts a command is disabled while one is outstanding; "Stop" never is. */
export function Sidebar({ file, folder, busy, running, actions, onShowShortcuts }: Props) {
  const hasTemplateText = file.templateText !== "";
  const notInCopy = formsNotInCopy(folder);
  return (
    <aside class="sidebar">
      <div class="brand-block">
        <Calculator size={30} aria-hidden="true" />
        <div>
          <h1>Velltax</h1>
          <p>2025 tax prep</p>
        </div>
      </div>
      <FolderField
        otsRoot={folder.otsRoot}
        folderCheck={folder.folderCheck}
        onChange={actions.setOtsRoot}
        onSettle={actions.settleFolder}
        onChoose={actions.chooseOtsFolder}
        busy={busy}
      />
      <label class="field-stack">
        <span>Form</span>
        <select
          value={file.selectedFormId}
          // Another form's template is read as a command: it waits for the one outstanding.
          disabled={busy}
          // The closed list may cut the description: the tip shows it whole.
          title={findForm(file.selectedFormId).description}
          onChange={(event) => {
            // The picker shows the new form only once the store takes it, which it may
            // not after asking about unsaved changes (an arrow key is enough to get here).
            const picker = event.currentTarget;
            const id = picker.value;
            picker.value = file.selectedFormId;
            void actions.selectForm(id);
          }}
        >
          {CATEGORIES.map((category) => (
            <optgroup key={category} label={category}>
              {formsInCategory(category).map((form) =>
                // A form the copy lacks stays in the list, greyed, with the reason in its place.
                notInCopy.has(form.id) ? (
                  <option key={form.id} value={form.id} disabled title={`${form.title} is ${NOT_IN_COPY}`}>
                    {`${form.title} — ${NOT_IN_COPY}`}
                  </option>
                ) : (
                  <option key={form.id} value={form.id} title={form.description}>
                    {`${form.title} — ${form.description}`}
                  </option>
                ),
              )}
            </optgroup>
          ))}
        </select>
      </label>
      <button type="button" class="button button--secondary" disabled={busy} onClick={() => void actions.loadTemplate()}>
        <RefreshCw size={17} aria-hidden="true" />
        Blank template
      </button>
      <div class="divider" />
      <TextField
        caption="Load path"
        value={file.loadPath}
        onChange={actions.setLoadPath}
        chooser={{ label: "Choose file to load", tip: withShortcut("Choose file to load", "open"), icon: FolderOpen, onClick: actions.chooseFileToLoad, disabled: busy }}
      />
      <button
        type="button"
        class="button button--secondary"
        disabled={busy || file.loadPath === ""}
        onClick={() => void actions.loadFile()}
      >
        <FileInput size={17} aria-hidden="true" />
        Load file
      </button>
      <div class="sidebar-extra">
        <button
          type="button"
          class="link-button"
          disabled={busy || file.loadPath === "" || !hasTemplateText}
          onClick={() => void actions.bringValues()}
        >
          Bring values from a file
        </button>
      </div>
      <TextField
        caption="Save path"
        value={file.savePath}
        onChange={actions.setSavePath}
        chooser={{ label: "Save as", tip: withShortcut("Save as", "saveAs"), icon: Save, onClick: actions.saveAs, disabled: busy }}
      />
      <button
        type="button"
        class="button button--secondary"
        disabled={busy || file.savePath === ""}
        title={withShortcut("Save file", "save")}
        onClick={() => void actions.saveFile()}
      >
        <Save size={17} aria-hidden="true" />
        Save file
      </button>
      <div class="divider" />
      <TextField
        caption="File name for the solver"
        value={file.inputFileName}
        onChange={actions.setInputFileName}
        hint={{
          id: "solver-name",
          // The name serves only a return that has no file yet: a saved one is computed from its own file.
          text: file.filePath !== ""
            ? "Not used: the return has its own file."
            : "Used only while the return is unsaved.",
        }}
      />
      {running ? (
        <button type="button" class="button button--primary" onClick={() => void actions.stopSolver()}>
          <Square size={17} aria-hidden="true" />
          Stop
        </button>
      ) : (
        <button
          type="button"
          class="button button--primary"
          disabled={busy || !hasTemplateText}
          title={withShortcut("Compute tax", "compute")}
          onClick={() => void actions.computeTax()}
        >
          <Play size={17} aria-hidden="true" />
          Compute tax
        </button>
      )}
      <div class="sidebar-note">
        <FileOutput size={18} aria-hidden="true" />
        <span>
          Wizard answers are saved on this device. Verify final returns against IRS and state instructions before
          filing.
        </span>
      </div>
      {onShowShortcuts && (
        <div class="sidebar-extra">
          <button type="button" class="link-button" title={withShortcut("Keyboard shortcuts", "help")} onClick={onShowShortcuts}>
            Keyboard shortcuts
          </button>
        </div>
      )}
    </aside>
  );
}
