import { Calculator, FileInput, FileOutput, FolderOpen, Play, RefreshCw, Save, Square } from "lucide-preact";
import { findForm, formsInCategory } from "../model/catalogue";
import type { FolderCheckState } from "./editorStore";
import { FolderField } from "./FolderField";
import { TextInput } from "./TextInput";

interface Props {
  otsRoot: string;
  selectedFormId: string;
  loadPath: string;
  savePath: string;
  inputFileName: string;
  /** The working text has a file of its own. */
  hasFile: boolean;
  hasTemplateText: boolean;
  busy: boolean;
  /** A solver run or PDF fill is outstanding: "Compute tax" becomes "Stop". */
  running: boolean;
  onOtsRootChange: (text: string) => void;
  onSelectForm: (id: string) => void;
  onBlankTemplate: () => void;
  onLoadPathChange: (text: string) => void;
  onLoadFile: () => void;
  onSavePathChange: (text: string) => void;
  onSaveFile: () => void;
  onInputFileNameChange: (text: string) => void;
  onComputeTax: () => void;
  folderCheck: FolderCheckState | null;
  onSettleFolder: (again: boolean) => void;
  onBringValues: () => void;
  onStopSolver: () => void;
  onChooseFolder: () => void;
  onChooseLoadFile: () => void;
  onSaveAs: () => void;
}

interface Chooser {
  label: string;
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
            title={chooser.label}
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
export function Sidebar(props: Props) {
  const { busy } = props;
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
        otsRoot={props.otsRoot}
        folderCheck={props.folderCheck}
        onChange={props.onOtsRootChange}
        onSettle={props.onSettleFolder}
        onChoose={props.onChooseFolder}
        busy={busy}
      />
      <label class="field-stack">
        <span>Form</span>
        <select
          value={props.selectedFormId}
          // Another form's template is read as a command: it waits for the one outstanding.
          disabled={busy}
          // The closed list may cut the description: the tip shows it whole.
          title={findForm(props.selectedFormId).description}
          onChange={(event) => {
            // The picker shows the new form only once the store takes it, which it may
            // not after asking about unsaved changes (an arrow key is enough to get here).
            const picker = event.currentTarget;
            const id = picker.value;
            picker.value = props.selectedFormId;
            props.onSelectForm(id);
          }}
        >
          {CATEGORIES.map((category) => (
            <optgroup key={category} label={category}>
              {formsInCategory(category).map((form) => (
                <option key={form.id} value={form.id} title={form.description}>
                  {`${form.title} — ${form.description}`}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
      </label>
      <button type="button" class="button button--secondary" disabled={busy} onClick={() => props.onBlankTemplate()}>
        <RefreshCw size={17} aria-hidden="true" />
        Blank template
      </button>
      <div class="divider" />
      <TextField
        caption="Load path"
        value={props.loadPath}
        onChange={props.onLoadPathChange}
        chooser={{ label: "Choose file to load", icon: FolderOpen, onClick: props.onChooseLoadFile, disabled: busy }}
      />
      <button
        type="button"
        class="button button--secondary"
        disabled={busy || props.loadPath === ""}
        onClick={() => props.onLoadFile()}
      >
        <FileInput size={17} aria-hidden="true" />
        Load file
      </button>
      <div class="sidebar-extra">
        <button
          type="button"
          class="link-button"
          disabled={busy || props.loadPath === "" || !props.hasTemplateText}
          onClick={() => props.onBringValues()}
        >
          Bring values from a file
        </button>
      </div>
      <TextField
        caption="Save path"
        value={props.savePath}
        onChange={props.onSavePathChange}
        chooser={{ label: "Save as", icon: Save, onClick: props.onSaveAs, disabled: busy }}
      />
      <button
        type="button"
        class="button button--secondary"
        disabled={busy || props.savePath === ""}
        onClick={() => props.onSaveFile()}
      >
        <Save size={17} aria-hidden="true" />
        Save file
      </button>
      <div class="divider" />
      <TextField
        caption="File name for the solver"
        value={props.inputFileName}
        onChange={props.onInputFileNameChange}
        hint={{
          id: "solver-name",
          // The name serves only a return that has no file yet: a saved one is computed from its own file.
          text: props.hasFile
            ? "Not used: the return has its own file."
            : "Used only while the return is unsaved.",
        }}
      />
      {props.running ? (
        <button type="button" class="button button--primary" onClick={() => props.onStopSolver()}>
          <Square size={17} aria-hidden="true" />
          Stop
        </button>
      ) : (
        <button
          type="button"
          class="button button--primary"
          disabled={busy || !props.hasTemplateText}
          onClick={() => props.onComputeTax()}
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
    </aside>
  );
}
