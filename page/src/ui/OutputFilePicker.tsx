import { createContext } from "preact";
import { useContext, useEffect } from "preact/hooks";
import { federalOutputSuggestion, folderOf } from "../model/outputFiles";
import type { TemplateField } from "../model/template";
import type { OutputFilesState } from "../store/editorState";

export interface OutputFilesContext {
  /** The working text's file; "" when it has none yet. */
  filePath: string;
  files: OutputFilesState | null;
  list: (folder: string) => void;
}

// Given by EditorApp around the fields view, so the field cards need no new props.
export const OutputFiles = createContext<OutputFilesContext | null>(null);

interface Props {
  field: TemplateField;
  onChange: (field: TemplateField, value: string) => void;
}

/**
 * For a text line that names another form's output file (namesOutputFile): the "_out.txt" files of
 * the return's folder, each put on the line by its full path, which resolves wherever the solver runs.
 */
export function OutputFilePicker({ field, onChange }: Props) {
  const context = useContext(OutputFiles);
  const folder = context && context.filePath !== "" ? folderOf(context.filePath) : "";
  const files = context?.files?.folder === folder ? context.files : null;
  useEffect(() => {
    if (folder !== "" && files === null) context!.list(folder);
  }, [folder, files]);
  if (context === null) return null;
  if (folder === "") {
    return <span class="output-picker__hint">Save the return to pick an output file from its folder.</span>;
  }
  if (files === null) return null;
  if (files.failure !== "") return <span class="output-picker__hint">{files.failure}</span>;
  const fileName = context.filePath.slice(context.filePath.lastIndexOf("/") + 1);
  const suggestion = federalOutputSuggestion(files.names, fileName);
  const names = suggestion ? [suggestion, ...files.names.filter((name) => name !== suggestion)] : files.names;
  const fullPath = (name: string) => `${folder === "/" ? "" : folder}/${name}`;
  return (
    <span class="output-picker">
      <select
        aria-label={`Output files in ${folder}`}
        value=""
        onChange={(event) => event.currentTarget.value !== "" && onChange(field, fullPath(event.currentTarget.value))}
      >
        <option value="">
          {names.length === 0 ? "No output files in this folder yet" : "Pick an output file of this folder"}
        </option>
        {names.map((name) => (
          <option key={name} value={name}>
            {name === suggestion ? `${name} (federal return)` : name}
          </option>
        ))}
      </select>
      {suggestion && field.value !== suggestion && field.value !== fullPath(suggestion) && (
        <button type="button" class="link-button" onClick={() => onChange(field, fullPath(suggestion))}>
          {`Use ${suggestion}`}
        </button>
      )}
    </span>
  );
}
