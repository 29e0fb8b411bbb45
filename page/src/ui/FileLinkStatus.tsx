import { createContext } from "preact";
import { useContext } from "preact/hooks";
import { fileLinkOf } from "../model/fileLinks";
import type { TemplateField } from "../model/template";
import type { LinkChecksState } from "../store/editorState";
import "./fileLinks.css";

export interface FileLinkContext {
  checks: LinkChecksState | null;
  /** Writes a full path into the line, as an edit the user can undo. */
  writePath: (field: TemplateField, path: string) => void;
  /** The chooser; the chosen file's full path goes into the line. */
  choose: (field: TemplateField) => void;
  /** A command is outstanding: the chooser, which starts one, waits. */
  busy?: boolean;
}

// Given by EditorApp around the fields view, so the field cards need no new props.
export const FileLinkChecks = createContext<FileLinkContext | null>(null);

/** Under a line that names a file: whether the solver will find it, with the full path it will open. */
export function FileLinkStatus({ field }: { field: TemplateField }) {
  const context = useContext(FileLinkChecks);
  const link = fileLinkOf(field);
  if (context === null || link === null || link.name === "") return null;
  const { checks } = context;
  if (checks !== null && checks.failure !== "") {
    return <span class="file-link file-link--missing">{`Could not look for this file: ${checks.failure}`}</span>;
  }
  const checked = checks?.statuses.get(field.id);
  // Until the look for the name now on the line has answered, nothing is claimed about it.
  if (checked === undefined || checked.name !== link.name) return null;
  const { status } = checked;
  const elsewhere = status.elsewhere;
  return (
    <span class={`file-link ${status.found ? "file-link--found" : "file-link--missing"}`}>
      <span class="file-link__text">{status.text}</span>
      {elsewhere !== null && (
        <button type="button" class="link-button" onClick={() => context.writePath(field, elsewhere)}>
          Write the full path
        </button>
      )}
      {!status.found && (
        <button type="button" class="link-button" disabled={context.busy} onClick={() => context.choose(field)}>
          Choose the file…
        </button>
      )}
    </span>
  );
}
