// A record list of the return in the trades grid's place: one row per record, one cell per
// column its "Enter for each:" line names. Edits stay in the grid until "Save to return"
// writes them into the list's lines, one step of the return's undo; until then the window's
// Undo and Redo act on the grid's own edits, and its unsaved changes are asked about.

import { useState } from "preact/hooks";
import type { EntryText } from "../model/entries";
import { cellProblem, readRecordTable, recordEntries, type RecordTable } from "../model/recordGrid";
import type { TemplateField } from "../model/template";
import { recordEdit, redoEdit, undoEdit, type GridHistory } from "./gridHistory";
import { HistoryButtons } from "./HistoryButtons";
import { GridCell, GridHead, GridHeader, RowActions, UnsavedQuestion, useHeldGrid } from "./gridParts";

export interface RecordsGridProps {
  field: TemplateField;
  /** The list's field in the return as it stands now; undefined when it is gone. */
  currentField: () => TemplateField | undefined;
  /** Writes the list's entries into the return: one undo step. */
  onWrite: (field: TemplateField, entries: readonly EntryText[]) => void;
  onClose: () => void;
}

interface History extends GridHistory<RecordTable> {
  table: RecordTable;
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

  const saved = reading.ok ? reading.saved : null;
  const table = history?.table ?? null;
  const edited = table !== null && table !== saved;
  const problems = table === null ? [] : table.rows.map((row) => row.cells.map((cell, c) => cellProblem(table, c, cell)));
  const refused = problems.some((row) => row.some((p) => p !== null));

  const step = (next: (t: RecordTable) => RecordTable, cell: string | null = null) =>
    setHistory((h) => {
      if (h === null) return h;
      const table = next(h.table);
      return table === h.table ? h : recordEdit(h, "table", table, cell);
    });
  const undo = () => setHistory((h) => (h === null ? h : undoEdit(h, "table")));
  const redo = () => setHistory((h) => (h === null ? h : redoEdit(h, "table")));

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

  const { closing, close } = useHeldGrid({
    edited,
    history: { canUndo: () => (history?.past.length ?? 0) > 0, canRedo: () => (history?.future.length ?? 0) > 0, undo, redo },
    onClose,
  });

  return (
    <div class="trades-grid" role="dialog" aria-label={`Records of ${field.key}`}>
      <GridHeader title={`Records of ${field.key}`} edited={edited} notice={notice} onClose={close}>
        <button type="button" class="button button--secondary" disabled={!table} onClick={addRow}>
          Add row
        </button>
        <HistoryButtons canUndo={(history?.past.length ?? 0) > 0} canRedo={(history?.future.length ?? 0) > 0} onUndo={undo} onRedo={redo} />
        <button type="button" class="button button--primary" disabled={!edited} onClick={() => void save()}>
          Save to return
        </button>
      </GridHeader>
      {closing && (
        <UnsavedQuestion
          label="Unsaved records"
          text={`Write the changes to ${field.key} into the return before closing?`}
          saveLabel="Save to return"
          onSave={save}
          answer={closing}
        />
      )}
      {!reading.ok && (
        <p class="trades-grid__failure" role="alert">
          {reading.reason}
        </p>
      )}
      {table && (
        <div class="trades-grid__scroll">
          <table class="trades-grid__table">
            <GridHead columns={table.columns} />
            <tbody>
              {table.rows.map((row, r) => (
                <tr key={r} data-row={r}>
                  <th scope="row">{r + 1}</th>
                  {row.cells.map((value, c) => (
                    <GridCell
                      key={c}
                      label={`${table.columns[c]}, row ${r + 1}`}
                      value={value}
                      problem={problems[r][c]}
                      problemId={`record-${r}-${c}-problem`}
                      onInput={(next) => setCell(r, c, next)}
                    />
                  ))}
                  <RowActions r={r} last={r === table.rows.length - 1} onMove={(by) => moveRow(r, by)} onRemove={() => removeRow(r)} />
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
