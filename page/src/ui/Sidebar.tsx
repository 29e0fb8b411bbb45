import { Calculator, FileInput, FileOutput, Play, RefreshCw, Save } from "lucide-preact";
import { formsInCategory } from "../model/catalogue";
import type { FolderCheckState } from "./editorStore";
import { FolderField } from "./FolderField";

interface Props {
  otsRoot: string;
  selectedFormId: string;
  loadPath: string;
  savePath: string;
  inputFileName: string;
  hasTemplateText: boolean;
  busy: boolean;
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
  foundFolders: readonly string[];
  onSettleFolder: (again: boolean) => void;
  onUseFolder: (path: string) => void;
  onBringValues: () => void;
}

const CATEGORIES = ["Federal", "State"] as const;

function TextField(props: { caption: string; value: string; onChange: (text: string) => void; hint?: string }) {
  return (
    <label class="field-stack">
      <span>{props.caption}</span>
      <input
        type="text"
        value={props.value}
        spellcheck={false}
        onInput={(event) => props.onChange(event.currentTarget.value)}
      />
      {props.hint && <small>{props.hint}</small>}
    </label>
  );
}

/** File and solver controls. Only the four command buttons are ever disabled. */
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
        foundFolders={props.foundFolders}
        onChange={props.onOtsRootChange}
        onSettle={props.onSettleFolder}
        onUseFolder={props.onUseFolder}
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
      <div class="sidebar-extra">
        <button
          type="button"
          class="button button--secondary"
          disabled={busy || props.loadPath === "" || !props.hasTemplateText}
          onClick={() => props.onBringValues()}
        >
          Bring values from a file
        </button>
      </div>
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
      <button
        type="button"
        class="button button--primary"
        disabled={busy || !props.hasTemplateText}
        onClick={() => props.onComputeTax()}
      >
        <Play size={17} aria-hidden="true" />
        Compute tax
      </button>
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
