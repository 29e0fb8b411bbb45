// A record list of the return in the trades grid's place: one row per record, one cell per
// column its "Enter for each:" line names. Edits stay in the grid until "Save to return"
// writes them into the list's lines, one step of the return's undo; until then the window's
// Undo and Redo act on the grid's own edits, and its unsaved changes are asked about.

import { useEffect, useRef, useState } from "preact/hooks";
import type { EntryText } from "../model/entries";
import { cellProblem, readRecordTable, recordEntries, type RecordTable } from "../model/recordGrid";
import type { TemplateField } from "../model/template";
import { HistoryButtons } from "./HistoryButtons";
import { holdUnsavedWork, unsavedWorkChanged } from "./otherUnsavedWork";

export interface RecordsGridProps {
  field: TemplateField;
  /** The list's field in the return as it stands now; undefined when it is gone. */
  currentField: () => TemplateField | undefined;
  /** Writes the list's entries into the return: one undo step. */
  onWrite: (field: TemplateField, entries: readonly EntryText[]) => void;
  onClose: () => void;
}

interface History {
  table: RecordTable;
  past: RecordTable[];
  future: RecordTable[];
  /** The cell the last edit typed in, so that typing on in it is one undo step. */
  lastCell: string | null;
}

type Reading = { ok: true; field: TemplateField; saved: RecordTable } | { ok: false; reason: string };

function read(field: TemplateField): Reading {
  const reading = readRecordTable(field);
  return reading.ok ? { ok: true, field, saved: reading.table } : reading;
}

const sameEntries = (a: TemplateField, b: TemplateField) =>
  a.entries.length === b.entries.length &&
  a.entries.every((e, i) => e.value === b.entries[i].value && e.note === b.entries[i].note && e.lineIndex === b.entries[i].lineIndex);

export function RecordsGrid({ field, currentField, onWrite, onClose }: RecordsGridProps) {
  const [reading, setReading] = useState(() => read(field));
  const [history, setHistory] = useState<History | null>(() => (reading.ok ? { table: reading.saved, past: [], future: [], lastCell: null } : null));
  const [notice, setNotice] = useState("");
  const [closing, setClosing] = useState<((leave: boolean) => void) | null>(null);

  const saved = reading.ok ? reading.saved : null;
  const table = history?.table ?? null;
  const edited = table !== null && table !== saved;
  const problems = table === null ? [] : table.rows.map((row) => row.cells.map((cell, c) => cellProblem(table, c, cell)));
  const refused = problems.some((row) => row.some((p) => p !== null));

  const step = (next: (t: RecordTable) => RecordTable, cell: string | null = null) =>
    setHistory((h) => {
      if (h === null) return h;
      const table = next(h.table);
      if (table === h.table) return h;
      const typingOn = cell !== null && cell === h.lastCell;
      return { table, past: typingOn ? h.past : [...h.past, h.table], future: [], lastCell: cell };
    });
  const undo = () =>
    setHistory((h) => (h === null || h.past.length === 0 ? h : { table: h.past.at(-1)!, past: h.past.slice(0, -1), future: [h.table, ...h.future], lastCell: null }));
  const redo = () =>
    setHistory((h) => (h === null || h.future.length === 0 ? h : { table: h.future[0], past: [...h.past, h.table], future: h.future.slice(1), lastCell: null }));

  const setCell = (r: number, c: number, value: string) =>
    step(
      (t) => ({ ...t, rows: t.rows.map((row, i) => (i === r ? { ...row, cells: row.cells.map((v, j) => (j === c ? value : v)), edited: true } : row)) }),
      `${r}:${c}`,
    );
  const addRow = () => step((t) => ({ ...t, rows: [...t.rows, { cells: t.columns.map(() => ""), lines: null, edited: true }] }));
  const removeRow = (r: number) => step((t) => ({ ...t, rows: t.rows.filter((_, i) => i !== r) }));
  const moveRow = (r: number, by: -1 | 1) =>
    step((t) => {
      const rows = [...t.rows];
      [rows[r], rows[r + by]] = [rows[r + by], rows[r]];
      return { ...t, rows };
    });

  /** Writes the records into the return; true when written. */
  const save = (): boolean => {
    if (!reading.ok || table === null) return false;
    if (refused) {
      setNotice("Some cells hold what the solver cannot read as one item: correct them first.");
      return false;
    }
    const now = currentField();
    // The return's list must still be the one the grid read, or the rows would land on other lines.
    if (now === undefined || !sameEntries(now, reading.field)) {
      setNotice(`${field.key} changed in the return since the grid opened it: close the grid and open it again.`);
      return false;
    }
    onWrite(now, recordEntries(table));
    const after = currentField();
    const next = after === undefined ? null : read(after);
    if (next === null || !next.ok) {
      onClose();
      return true;
    }
    setReading(next);
    setHistory({ table: next.saved, past: [], future: [], lastCell: null });
    setNotice(`Wrote ${field.key} into the return.`);
    return true;
  };

  const settle = (): Promise<boolean> =>
    new Promise((resolve) =>
      setClosing(() => (leave: boolean) => {
        setClosing(null);
        resolve(leave);
      }),
    );
  const close = () => (edited ? void settle().then((leave) => leave && onClose()) : onClose());

  const now = useRef({ edited, settle, history, onClose });
  now.current = { edited, settle, history, onClose };
  useEffect(
    () =>
      holdUnsavedWork({
        edited: () => now.current.edited,
        settle: () => now.current.settle().then((leave) => (leave && now.current.onClose(), leave)),
        history: {
          canUndo: () => (now.current.history?.past.length ?? 0) > 0,
          canRedo: () => (now.current.history?.future.length ?? 0) > 0,
          undo,
          redo,
        },
      }),
    [],
  );
  useEffect(() => unsavedWorkChanged(), [edited]);

  return (
    <div class="trades-grid" role="dialog" aria-label={`Records of ${field.key}`}>
      <header class="trades-grid__header">
        <h2>
          Records of {field.key}
          {edited && <span class="trades-grid__edited"> (unsaved changes)</span>}
        </h2>
        <div class="trades-grid__actions">
          <button type="button" class="button button--secondary" disabled={!table} onClick={addRow}>
            Add row
          </button>
          <HistoryButtons canUndo={(history?.past.length ?? 0) > 0} canRedo={(history?.future.length ?? 0) > 0} onUndo={undo} onRedo={redo} />
          <button type="button" class="button button--primary" disabled={!edited} onClick={() => void save()}>
            Save to return
          </button>
          <button type="button" class="button button--secondary" onClick={close}>
            Close
          </button>
        </div>
      </header>
      {notice !== "" && (
        <p class="trades-grid__notice" role="status">
          {notice}
        </p>
      )}
      {closing && (
        <div class="trades-grid__question" role="alertdialog" aria-label="Unsaved records">
          <p>Write the changes to {field.key} into the return before closing?</p>
          <button type="button" class="button button--primary" onClick={() => save() && closing(true)}>
            Save to return
          </button>
          <button type="button" class="button button--secondary" onClick={() => closing(true)}>
            Discard changes
          </button>
          <button type="button" class="button button--secondary" onClick={() => closing(false)}>
            Cancel
          </button>
        </div>
      )}
      {!reading.ok && (
        <p class="trades-grid__failure" role="alert">
          {reading.reason}
        </p>
      )}
      {table && (
        <div class="trades-grid__scroll">
          <table class="trades-grid__table">
            <thead>
              <tr>
                <th scope="col">#</th>
                {table.columns.map((column, c) => (
                  <th scope="col" key={c}>
                    {column}
                  </th>
                ))}
                <th scope="col">
                  <span class="visually-hidden">Row</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {table.rows.map((row, r) => (
                <tr key={r} data-row={r}>
                  <th scope="row">{r + 1}</th>
                  {row.cells.map((value, c) => {
                    const problem = problems[r][c];
                    const id = `record-${r}-${c}-problem`;
                    return (
                      <td key={c} class={problem ? "trades-grid__cell trades-grid__cell--refused" : "trades-grid__cell"}>
                        <input
                          type="text"
                          spellcheck={false}
                          aria-label={`${table.columns[c]}, row ${r + 1}`}
                          aria-invalid={problem ? "true" : undefined}
                          aria-describedby={problem ? id : undefined}
                          value={value}
                          onInput={(event) => setCell(r, c, event.currentTarget.value)}
                        />
                        {problem && (
                          <span class="trades-grid__problem" id={id}>
                            {problem}
                          </span>
                        )}
                      </td>
                    );
                  })}
                  <td class="trades-grid__row-actions">
                    <button type="button" aria-label={`Move row ${r + 1} up`} disabled={r === 0} onClick={() => moveRow(r, -1)}>
                      ↑
                    </button>
                    <button type="button" aria-label={`Move row ${r + 1} down`} disabled={r === table.rows.length - 1} onClick={() => moveRow(r, 1)}>
                      ↓
                    </button>
                    <button type="button" aria-label={`Remove row ${r + 1}`} onClick={() => removeRow(r)}>
                      ✕
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
