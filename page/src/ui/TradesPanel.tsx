// The way from a spreadsheet line of the fields view to its trades grid. The grid is a
// script of its own, with its stylesheet, fetched the first time a grid is opened.

import { createContext } from "preact";
import { useContext, useEffect, useState } from "preact/hooks";
import type { EntryText } from "../model/entries";
import { recordColumns } from "../model/recordColumns";
import { namesSpreadsheet, spreadsheetPath, suggestedName } from "../model/trades/paths";
import type { TemplateField } from "../model/template";
import type { CommandClient } from "../platform/commands";
import { errorText } from "./errorText";

type GridScript = typeof import("./TradesGrid");
let gridScript: Promise<GridScript> | null = null;
const loadGrid = () =>
  (gridScript ??= import("./TradesGrid").catch((error: unknown) => {
    // The next opening tries again.
    gridScript = null;
    throw error;
  }));

/** A spreadsheet's grid, or the import that writes one and names it on the line. */
export type OpenTrades =
  | { mode: "grid"; name: string; path: string; onNamed?: (name: string) => void }
  | { mode: "import"; suggested: string; onNamed: (name: string) => void }
  | { mode: "records"; field: TemplateField };

export interface TradesContext {
  /** The return's file; "" when it has none yet. */
  filePath: string;
  open: (trades: OpenTrades) => void;
  /** A field of the return as it stands now, by its id. */
  currentField: (id: string) => TemplateField | undefined;
  /** Writes a list's entries into the return: one undo step. */
  writeEntries: (field: TemplateField, entries: readonly EntryText[]) => void;
  /** Names a file on a line: one undo step of its own, never joined to typing in that line. */
  nameFile: (field: TemplateField, name: string) => void;
}

// Given by EditorApp around the fields view, so the field cards need no new props.
export const Trades = createContext<TradesContext | null>(null);

interface ButtonProps {
  field: TemplateField;
  onChange: (field: TemplateField, value: string) => void;
}

/** "Edit trades" and "Import trades" beside a spreadsheet line; an empty line is first given a name beside the return. */
export function EditTradesButton({ field }: ButtonProps) {
  const context = useContext(Trades);
  const [reason, setReason] = useState("");
  if (context === null || !namesSpreadsheet(field)) return null;
  const edit = () => {
    const name = field.value.trim() || suggestedName(context.filePath, field.key);
    const place = spreadsheetPath(name, context.filePath);
    if (!place.ok) {
      setReason(place.reason);
      return;
    }
    setReason("");
    // A new name goes on the line as a full path, as "New return" writes them: a name relative to
    // the return's folder would not resolve where OpenTaxSolver's own program runs the solver.
    const named = field.value.trim() === "" ? place.path : name;
    if (field.value.trim() === "") context.nameFile(field, named);
    // "Save as" names the new file on the line, an edit of the return like any other.
    context.open({ mode: "grid", name: named, path: place.path, onNamed: (named) => context.nameFile(field, named) });
  };
  const importTrades = () => {
    // The spreadsheet is written beside the return, so the return needs its file first.
    const place = spreadsheetPath("x.csv", context.filePath);
    if (!place.ok) {
      setReason(place.reason);
      return;
    }
    setReason("");
    const suggested = field.value.trim() || suggestedName(context.filePath, field.key);
    context.open({ mode: "import", suggested, onNamed: (name) => name !== field.value.trim() && context.nameFile(field, name) });
  };
  return (
    <span class="trades-link">
      <button type="button" class="button button--secondary" onClick={edit}>
        Edit trades
      </button>
      <button type="button" class="button button--secondary" onClick={importTrades}>
        Import trades
      </button>
      {reason !== "" && (
        <span class="trades-link__reason" role="alert">
          {reason}
        </span>
      )}
    </span>
  );
}

/** "Edit in a grid" under a record list whose description names its columns. */
export function EditRecordsButton({ field }: { field: TemplateField }) {
  const context = useContext(Trades);
  if (context === null || field.kind !== "records" || recordColumns(field.description) === null) return null;
  return (
    <button type="button" class="button button--secondary" onClick={() => context.open({ mode: "records", field })}>
      Edit in a grid
    </button>
  );
}

interface PanelProps {
  trades: OpenTrades;
  /** The return's file. */
  filePath: string;
  context: TradesContext;
  client: CommandClient;
  onClose: () => void;
}

/** The open grid, once its script is there. */
export function TradesPanel({ trades, filePath, context, client, onClose }: PanelProps) {
  // An import, once written, gives way to the grid of what it wrote.
  const [view, setView] = useState(trades);
  const [script, setScript] = useState<GridScript | null>(null);
  const [failure, setFailure] = useState("");
  useEffect(() => {
    let shown = true;
    loadGrid().then(
      (loaded) => shown && setScript(loaded),
      (error: unknown) => shown && setFailure(errorText(error)),
    );
    return () => {
      shown = false;
    };
  }, []);
  if (failure !== "")
    return (
      <div class="trades-grid" role="alert">
        <p>The trades grid could not be loaded: {failure}</p>
        <button type="button" class="button button--secondary" onClick={onClose}>
          Close
        </button>
      </div>
    );
  if (script === null) return <div class="trades-grid">Opening the trades grid…</div>;
  const { TradesGrid, TradesImport, RecordsGrid } = script;
  if (view.mode === "records") {
    const id = view.field.id;
    return <RecordsGrid field={view.field} currentField={() => context.currentField(id)} onWrite={context.writeEntries} onClose={onClose} />;
  }
  if (view.mode === "import") {
    const { onNamed } = view;
    return (
      <TradesImport
        returnPath={filePath}
        suggested={view.suggested}
        client={client}
        onWritten={(name, path) => {
          onNamed(name);
          setView({ mode: "grid", name, path, onNamed });
        }}
        onClose={onClose}
      />
    );
  }
  return (
    <TradesGrid
      key={view.path}
      name={view.name}
      path={view.path}
      returnPath={filePath}
      client={client}
      onClose={onClose}
      onRenamed={view.onNamed}
    />
  );
}
