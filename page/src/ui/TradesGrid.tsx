// The trades grid: a spreadsheet named on a return's f8949 line, one row per trade, each
// cell checked as the solver checks it. A script of its own, fetched the first time a grid
// is opened (see TradesPanel.tsx).

import { Component } from "preact";
import "./tradesGrid.css";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { COLUMNS, formatMoney, totalTrades, type CheckedTrade, type Column, type TermTotals } from "../model/trades/checks";
import { baseName } from "../model/openFile";
import { blankSpreadsheet, forName, readSpreadsheet, writeSpreadsheet, type TradeRow } from "../model/trades/spreadsheet";
import type { CommandClient } from "../platform/commands";
import { failureCode } from "../platform/invoke";
import { errorText } from "./errorText";
import { changedOnDiskText } from "./questions";
import { HistoryButtons } from "./HistoryButtons";
import { GridCell, GridHead, GridHeader, RowActions, UnsavedQuestion, useHeldGrid } from "./gridParts";
import { fileExists, TradesImport } from "./TradesImport";
import {
  addRow,
  appendRows,
  checkRow,
  gridState,
  isGridEdited,
  moveRow,
  pasteRows,
  redo,
  removeRow,
  saved,
  setCell,
  undo,
  type GridState,
} from "./tradesGridStore";

// The import and the records grid are fetched with the grid: one script for every grid.
export { TradesImport };
export { RecordsGrid } from "./RecordsGrid";

export interface TradesGridProps {
  /** The return's file, where an import starts looking. */
  returnPath?: string;
  /** The name as written on the return's line. */
  name: string;
  /** Where the file lies. */
  path: string;
  client: Pick<CommandClient, "readTextFile" | "writeTextFile" | "choosePath">;
  onClose: () => void;
  /** "Save as" wrote the spreadsheet under another name: the return's line is to name it, by its full path. */
  onRenamed?: (name: string) => void;
}

const HEADINGS: Record<Column, string> = {
  Description: "Description",
  Date_Acquired: "Date acquired",
  Date_Sold: "Date sold",
  Proceeds: "Proceeds",
  Cost: "Cost",
  Code: "Code",
  Adjustment: "Adjustment",
};

// Rows drawn at first, and added by "Show more": a long file opens at once.
const PAGE = 300;

type Load = { kind: "loading" } | { kind: "failed"; reason: string; missing: boolean } | { kind: "open"; state: GridState };

export function TradesGrid({ name: openedName, path: openedPath, client, returnPath = "", onClose, onRenamed }: TradesGridProps) {
  // "Save as" moves the grid to the file it wrote.
  const [{ name, path }, setFile] = useState({ name: openedName, path: openedPath });
  // A file "Save as" would write over, awaiting the user's word.
  const [replacing, setReplacing] = useState<string | null>(null);
  // The version of the file the grid holds, as last read or written: a save writes over that version only.
  const [stamp, setStamp] = useState<string | null>(null);
  // A save refused because another program changed the file, awaiting the user's word.
  const [changedOnDisk, setChangedOnDisk] = useState(false);
  const [importing, setImporting] = useState(false);
  const [load, setLoad] = useState<Load>({ kind: "loading" });
  const [shown, setShown] = useState(PAGE);
  const [notice, setNotice] = useState("");
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current = true;
    client.readTextFile(openedPath).then(
      ({ content, stamp }) => {
        if (!current) return;
        setStamp(stamp ?? null);
        const reading = readSpreadsheet(content, openedName);
        setLoad(reading.ok ? { kind: "open", state: gridState(reading.sheet, content) } : { kind: "failed", reason: reading.reason, missing: false });
      },
      (error: unknown) => {
        if (!current) return;
        setLoad({ kind: "failed", reason: errorText(error), missing: failureCode(error) === "not_found" });
      },
    );
    return () => {
      current = false;
    };
    // Read once: "Save as" moves the grid to the file it wrote without reading it again.
  }, [client, openedPath, openedName]);

  const state = load.kind === "open" ? load.state : null;
  // Made once: the rows, drawn again only when their own data changes, keep it.
  const [change] = useState<Change>(() => (next: (s: GridState) => GridState) => setLoad((l) => (l.kind === "open" ? { kind: "open", state: next(l.state) } : l)));

  const rows = state?.sheet.rows ?? [];
  const checked = useMemo(() => rows.map(checkRow), [rows]);
  const totals = useMemo(() => totalTrades(checked), [checked]);
  const edited = state !== null && isGridEdited(state);

  /** Saves over the file's version the grid holds; with `overwrite`, over whatever is there, on the user's word. */
  const save = async (overwrite = false): Promise<boolean> => {
    if (state === null) return false;
    const text = writeSpreadsheet(state.sheet);
    setChangedOnDisk(false);
    try {
      const answer = await client.writeTextFile(path, text, overwrite ? null : stamp);
      setStamp(answer.stamp ?? null);
      change((s) => saved(s, text));
      setNotice(`Saved ${path}.`);
      return true;
    } catch (error) {
      // A row another program added is not lost unasked.
      if (failureCode(error) === "changed") setChangedOnDisk(true);
      setNotice(errorText(error));
      return false;
    }
  };

  /** Reads the file again as another program left it; the grid's edits go. */
  const reload = async (): Promise<void> => {
    setChangedOnDisk(false);
    try {
      const { content, stamp } = await client.readTextFile(path);
      const reading = readSpreadsheet(content, name);
      if (!reading.ok) {
        setNotice(reading.reason);
        return;
      }
      setStamp(stamp ?? null);
      setLoad({ kind: "open", state: gridState(reading.sheet, content) });
      setNotice(`Reloaded ${path}.`);
    } catch (error) {
      setNotice(errorText(error));
    }
  };

  /** Writes the spreadsheet under a name the user chooses, asking before it replaces a file; the line then names it. */
  const saveAs = async (chosen?: string): Promise<void> => {
    if (state === null) return;
    try {
      const target = chosen ?? ((await client.choosePath("save", path)).path || null);
      if (target === null) return;
      if (target === returnPath) {
        setNotice("That is the return's own file: choose another name for the spreadsheet.");
        return;
      }
      // The line names the file by its full path, which resolves wherever the solver runs.
      const newName = target;
      const sheet = forName(state.sheet, newName);
      if (sheet === null) {
        setNotice("A trades spreadsheet's name must end in .csv, .tsv or .txt.");
        return;
      }
      // A file other than the grid's own is replaced only on the user's word, also one that cannot be read.
      if (chosen === undefined && target !== path && (await fileExists(client, target))) {
        setReplacing(target);
        return;
      }
      setReplacing(null);
      const text = writeSpreadsheet(sheet);
      // Over the grid's own file, only over the version it holds.
      const answer = await client.writeTextFile(target, text, target === path ? stamp : null);
      setStamp(answer.stamp ?? null);
      // A file of another delimiter starts a history of its own: undoing must not bring the old one back.
      change((s) => (sheet === s.sheet ? saved(s, text) : gridState(sheet, text)));
      setFile({ name: newName, path: target });
      setNotice(`Saved ${target}.`);
      if (newName !== name) onRenamed?.(newName);
    } catch (error) {
      if (failureCode(error) === "changed") setChangedOnDisk(true);
      setNotice(errorText(error));
    }
  };

  // The window's close and its unsaved mark know of the grid's unsaved changes.
  // So do the window's Undo and Redo, which act on the grid's edits while it is shown.
  const { closing, close } = useHeldGrid({
    edited,
    history: {
      canUndo: () => (state?.past.length ?? 0) > 0,
      canRedo: () => (state?.future.length ?? 0) > 0,
      undo: () => change(undo),
      redo: () => change(redo),
    },
    onClose,
  });

  // Undo and Redo go on to the window's shortcuts, which hand them to the grid while it is shown.
  const onKeyDown = (event: KeyboardEvent) => {
    if (!event.ctrlKey || event.altKey || event.metaKey || event.key.toLowerCase() !== "s") return;
    if (event.shiftKey) void saveAs();
    else void save();
    // Saving the return is not what Ctrl+S means while the grid is in use.
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div class="trades-grid" role="dialog" aria-label={`Trades in ${baseName(name)}`} ref={box} onKeyDown={onKeyDown}>
      <GridHeader title={`Trades in ${baseName(name)}`} edited={edited} path={path} notice={notice} onClose={close}>
        <button type="button" class="button button--secondary" disabled={!state} onClick={() => change((s) => addRow(s))}>
          Add row
        </button>
        <button type="button" class="button button--secondary" disabled={!state} onClick={() => setImporting(true)}>
          Import trades
        </button>
        <HistoryButtons
          canUndo={(state?.past.length ?? 0) > 0}
          canRedo={(state?.future.length ?? 0) > 0}
          onUndo={() => change(undo)}
          onRedo={() => change(redo)}
        />
        <button type="button" class="button button--primary" disabled={!edited} onClick={() => void save()}>
          Save
        </button>
        <button type="button" class="button button--secondary" disabled={!state} onClick={() => void saveAs()}>
          Save as…
        </button>
      </GridHeader>
      {closing && (
        <UnsavedQuestion label="Unsaved trades" text={`Save the changes to ${baseName(name)} before closing?`} saveLabel="Save" onSave={() => save()} answer={closing} />
      )}
      {replacing && (
        <div class="trades-grid__question" role="alertdialog" aria-label="Replace file">
          <p>{replacing} already exists. Replace it with these trades?</p>
          <button type="button" class="button button--primary" onClick={() => void saveAs(replacing)}>
            Replace
          </button>
          <button type="button" class="button button--secondary" onClick={() => setReplacing(null)}>
            Cancel
          </button>
        </div>
      )}
      {changedOnDisk && (
        <div class="trades-grid__question" role="alertdialog" aria-label="File changed">
          <p>{changedOnDiskText(baseName(path))}. Write the grid's trades over it, or read it again as it is now?</p>
          <button type="button" class="button button--secondary" onClick={() => void reload()}>
            Reload
          </button>
          <button type="button" class="button button--secondary" onClick={() => void save(true)}>
            Overwrite
          </button>
          <button type="button" class="button button--primary" onClick={() => setChangedOnDisk(false)} autoFocus>
            Cancel
          </button>
        </div>
      )}
      {importing && (
        <TradesImport
          returnPath={returnPath}
          suggested={name}
          client={client}
          onWritten={() => setImporting(false)}
          onRows={(cells) => {
            change((s) => appendRows(s, cells));
            setImporting(false);
          }}
          onClose={() => setImporting(false)}
        />
      )}
      {load.kind === "loading" && <p class="trades-grid__notice">Reading {path}…</p>}
      {load.kind === "failed" && (
        <div class="trades-grid__failure" role="alert">
          <p>{load.reason}</p>
          {load.missing && (
            <button
              type="button"
              class="button button--primary"
              onClick={() => setLoad({ kind: "open", state: gridState(blankSpreadsheet(name), "") })}
            >
              Start a new spreadsheet
            </button>
          )}
        </div>
      )}
      {state && (
        <>
          <div class="trades-grid__scroll">
            <table class="trades-grid__table trades-grid__table--fixed">
              <GridHead columns={COLUMNS.map((c) => HEADINGS[c])} after={<th scope="col">Term</th>} />
              <tbody>
                {rows.slice(0, shown).map((row, r) => (
                  <GridRow key={r} row={row} check={checked[r]} r={r} last={r === rows.length - 1} change={change} />
                ))}
              </tbody>
            </table>
          </div>
          {rows.length > shown && (
            <button type="button" class="button button--secondary" onClick={() => setShown((n) => n + PAGE)}>
              Show more rows ({rows.length - shown} not shown)
            </button>
          )}
          <TotalsTable short={totals.short} long={totals.long} refused={totals.refused} />
        </>
      )}
    </div>
  );
}

type Change = (next: (s: GridState) => GridState) => void;

interface GridRowProps {
  row: TradeRow;
  check: CheckedTrade;
  r: number;
  last: boolean;
  /** The same function on every drawing: it only hands the edit to the grid's state. */
  change: Change;
}

// A keystroke changes one row object: only that row is drawn again, not all the rows shown.
class GridRow extends Component<GridRowProps> {
  shouldComponentUpdate(next: GridRowProps) {
    const now = this.props;
    return next.row !== now.row || next.check !== now.check || next.r !== now.r || next.last !== now.last;
  }

  render({ row, check, r, last, change }: GridRowProps) {
    return (
      <tr data-row={r}>
        <th scope="row">{r + 1}</th>
        {COLUMNS.map((column, c) => (
          <GridCell
            key={column}
            label={`${HEADINGS[column]}, row ${r + 1}`}
            value={row.cells[c] ?? ""}
            problem={check.problems.find((p) => p.column === column)?.reason ?? null}
            problemId={`trade-${r}-${c}-problem`}
            onInput={(value) => change((s) => setCell(s, r, c, value))}
            onPaste={(event) => {
              const text = event.clipboardData?.getData("text/plain") ?? "";
              if (!/[\t\n]/.test(text)) return;
              event.preventDefault();
              change((s) => pasteRows(s, r, c, text));
            }}
          />
        ))}
        <td class="trades-grid__term">{check.term === null ? "—" : check.term === "long" ? "Long" : "Short"}</td>
        <RowActions r={r} last={last} onMove={(by) => change((s) => moveRow(s, r, by))} onRemove={() => change((s) => removeRow(s, r))} />
      </tr>
    );
  }
}

function TotalsTable({ short, long, refused }: { short: TermTotals; long: TermTotals; refused: number }) {
  const line = (label: string, t: TermTotals) => (
    <tr>
      <th scope="row">{label}</th>
      <td>{t.count}</td>
      <td>{formatMoney(t.proceeds)}</td>
      <td>{formatMoney(t.cost)}</td>
      <td>{formatMoney(t.adjustment)}</td>
      <td>{formatMoney(t.gain)}</td>
    </tr>
  );
  return (
    <section class="trades-grid__totals" aria-label="Trade totals">
      <table>
        <thead>
          <tr>
            <th scope="col">
              <span class="visually-hidden">Term</span>
            </th>
            <th scope="col">Trades</th>
            <th scope="col">Proceeds</th>
            <th scope="col">Cost</th>
            <th scope="col">Adjustments</th>
            <th scope="col">Gain or loss</th>
          </tr>
        </thead>
        <tbody>
          {line("Short term", short)}
          {line("Long term", long)}
        </tbody>
      </table>
      {refused > 0 && (
        <p class="trades-grid__refused" role="alert">
          {refused === 1 ? "1 trade holds" : `${refused} trades hold`} a cell the solver refuses: it stops on the first one, and
          these trades are left out of the totals.
        </p>
      )}
    </section>
  );
}
