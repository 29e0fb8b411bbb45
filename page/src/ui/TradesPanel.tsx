// The way from a spreadsheet line of the fields view to its trades grid. The grid is a
// script of its own, fetched the first time a grid is opened; the build names it without
// a hash (see vite.config.ts), as it does the raw view's editor.

import { createContext } from "preact";
import { useContext, useEffect, useState } from "preact/hooks";
import { namesSpreadsheet, spreadsheetPath, suggestedName } from "../model/trades/paths";
import type { TemplateField } from "../model/template";
import type { CommandClient } from "../platform/commands";
import { errorText } from "./errorText";
import { TRADES_GRID_SCRIPT } from "./tradesGridScript";

type GridScript = typeof import("./TradesGrid");
let gridScript: Promise<GridScript> | null = null;
const loadGrid = () =>
  (gridScript ??= (
    import.meta.env.PROD ? (import(/* @vite-ignore */ TRADES_GRID_SCRIPT) as Promise<GridScript>) : import("./TradesGrid")
  ).catch((error: unknown) => {
    // The next opening tries again.
    gridScript = null;
    throw error;
  }));

export interface OpenTrades {
  name: string;
  path: string;
}

export interface TradesContext {
  /** The return's file; "" when it has none yet. */
  filePath: string;
  open: (trades: OpenTrades) => void;
}

// Given by EditorApp around the fields view, so the field cards need no new props.
export const Trades = createContext<TradesContext | null>(null);

interface ButtonProps {
  field: TemplateField;
  onChange: (field: TemplateField, value: string) => void;
}

/** "Edit trades" beside a spreadsheet line; an empty line is first given a name beside the return. */
export function EditTradesButton({ field, onChange }: ButtonProps) {
  const context = useContext(Trades);
  const [reason, setReason] = useState("");
  if (context === null || !namesSpreadsheet(field)) return null;
  const onClick = () => {
    const name = field.value.trim() || suggestedName(context.filePath, field.key);
    const place = spreadsheetPath(name, context.filePath);
    if (!place.ok) {
      setReason(place.reason);
      return;
    }
    setReason("");
    if (field.value.trim() === "") onChange(field, name);
    context.open({ name, path: place.path });
  };
  return (
    <span class="trades-link">
      <button type="button" class="button button--secondary" onClick={onClick}>
        Edit trades
      </button>
      {reason !== "" && (
        <span class="trades-link__reason" role="alert">
          {reason}
        </span>
      )}
    </span>
  );
}

interface PanelProps {
  trades: OpenTrades;
  client: CommandClient;
  onClose: () => void;
}

/** The open grid, once its script is there. */
export function TradesPanel({ trades, client, onClose }: PanelProps) {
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
  const { TradesGrid } = script;
  return <TradesGrid key={trades.path} name={trades.name} path={trades.path} client={client} onClose={onClose} />;
}
