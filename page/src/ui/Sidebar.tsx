import { Calculator, FileInput, FileOutput, Play, RefreshCw, Save, Square } from "lucide-preact";
import { formsInCategory } from "../model/catalogue";
import { BUNDLED_MARKER } from "./editorStore";

interface Props {
  otsRoot: string;
  selectedFormId: string;
  loadPath: string;
  savePath: string;
  inputFileName: string;
  hasTemplateText: boolean;
  busy: boolean;
  /** A solver run is outstanding: "Compute tax" becomes "Stop". */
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
  onStopSolver: () => void;
}

const CATEGORIES = ["Federal", "State"] as const;

interface TextFieldProps {
  caption: string;
  value: string;
  onChange: (text: string) => void;
  /** A hint and the id prefix of the field's parts, so the hint is read as the description, not the name. */
  hint?: { text: string; id: string };
}

function TextField(props: TextFieldProps) {
  const { hint } = props;
  return (
    <label class="field-stack">
      <span id={hint && `${hint.id}-caption`}>{props.caption}</span>
      <input
        type="text"
        value={props.value}
        spellcheck={false}
        aria-labelledby={hint && `${hint.id}-caption`}
        aria-describedby={hint && `${hint.id}-hint`}
        onInput={(event) => props.onChange(event.currentTarget.value)}
      />
      {hint && <small id={`${hint.id}-hint`}>{hint.text}</small>}
    </label>
  );
}

/** File and solver controls. Only the four command buttons are ever disabled; "Stop" never is. */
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
      <TextField
        caption="OpenTaxSolver folder"
        value={props.otsRoot}
        onChange={props.onOtsRootChange}
        hint={{ text: `Use ${BUNDLED_MARKER} for the bundled OpenTaxSolver copy.`, id: "ots-root" }}
      />
      <label class="field-stack">
        <span>Form</span>
        <select value={props.selectedFormId} onChange={(event) => props.onSelectForm(event.currentTarget.value)}>
          {CATEGORIES.map((category) => (
            <optgroup key={category} label={category}>
              {formsInCategory(category).map((form) => (
                <option key={form.id} value={form.id}>
                  {form.title}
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
      <TextField caption="Load path" value={props.loadPath} onChange={props.onLoadPathChange} />
      <button
        type="button"
        class="button button--secondary"
        disabled={busy || props.loadPath === ""}
        onClick={() => props.onLoadFile()}
      >
        <FileInput size={17} aria-hidden="true" />
        Load file
      </button>
      <TextField caption="Save path" value={props.savePath} onChange={props.onSavePathChange} />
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
      <TextField caption="Solver input name" value={props.inputFileName} onChange={props.onInputFileNameChange} />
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
