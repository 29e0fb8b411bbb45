// What the trades grid and the records grid both are: a header with the grid's actions, a
// table of text cells each marked with the solver's refusal, the row buttons, and unsaved
// edits that the window's close, its questions and its Undo and Redo know of while it is shown.

import type { ComponentChildren, JSX } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { holdUnsavedWork, unsavedWorkChanged, type HeldHistory } from "./otherUnsavedWork";

interface HeldGrid {
  edited: boolean;
  history: HeldHistory;
  onClose: () => void;
}

/**
 * The grid's unsaved edits, held with the window while it is shown. `closing` is the open
 * question about them, answered with whether the grid may be left; `close` asks it first when
 * there is something unsaved.
 */
export function useHeldGrid({ edited, history, onClose }: HeldGrid) {
  const [closing, setClosing] = useState<((leave: boolean) => void) | null>(null);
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
        // Work settled so that the return may be closed or replaced closes the grid with it.
        settle: () => now.current.settle().then((leave) => (leave && now.current.onClose(), leave)),
        history: {
          canUndo: () => now.current.history.canUndo(),
          canRedo: () => now.current.history.canRedo(),
          undo: () => now.current.history.undo(),
          redo: () => now.current.history.redo(),
        },
      }),
    [],
  );
  useEffect(() => unsavedWorkChanged(), [edited]);
  return { closing, close };
}

interface GridHeaderProps {
  title: string;
  edited: boolean;
  /** The file the grid shows, if it is one of its own. */
  path?: string;
  /** The last save's word, or "". */
  notice: string;
  onClose: () => void;
  /** The grid's own actions, before Close. */
  children: ComponentChildren;
}

/** The grid's title with its unsaved mark, its actions and Close, and the last save's word under them. */
export function GridHeader({ title, edited, path, notice, onClose, children }: GridHeaderProps) {
  return (
    <>
      <header class="trades-grid__header">
        <h2>
          {title}
          {edited && <span class="trades-grid__edited"> (unsaved changes)</span>}
        </h2>
        {path !== undefined && <span class="trades-grid__path">{path}</span>}
        <div class="trades-grid__actions">
          {children}
          <button type="button" class="button button--secondary" onClick={onClose}>
            Close
          </button>
        </div>
      </header>
      {notice !== "" && (
        <p class="trades-grid__notice" role="status">
          {notice}
        </p>
      )}
    </>
  );
}

interface UnsavedQuestionProps {
  label: string;
  text: string;
  /** The save button's label, and the save: true when saved. */
  saveLabel: string;
  onSave: () => boolean | Promise<boolean>;
  answer: (leave: boolean) => void;
}

// A save that answers at once leaves at once, as the grid's own save does.
function saveThen(saved: boolean | Promise<boolean>, leave: () => void) {
  if (saved === true) leave();
  else if (saved !== false) void saved.then((ok) => ok && leave());
}

/** Save, discard or stay, asked before a grid with unsaved edits is left. */
export function UnsavedQuestion({ label, text, saveLabel, onSave, answer }: UnsavedQuestionProps) {
  return (
    <div class="trades-grid__question" role="alertdialog" aria-label={label}>
      <p>{text}</p>
      <button type="button" class="button button--primary" onClick={() => saveThen(onSave(), () => answer(true))}>
        {saveLabel}
      </button>
      <button type="button" class="button button--secondary" onClick={() => answer(true)}>
        Discard changes
      </button>
      <button type="button" class="button button--secondary" onClick={() => answer(false)}>
        Cancel
      </button>
    </div>
  );
}

/** The heading row: the row number, the columns, any further headings, and the row buttons' column. */
export function GridHead({ columns, after }: { columns: readonly string[]; after?: ComponentChildren }) {
  return (
    <thead>
      <tr>
        <th scope="col">#</th>
        {columns.map((column, c) => (
          <th scope="col" key={c}>
            {column}
          </th>
        ))}
        {after}
        <th scope="col">
          <span class="visually-hidden">Row</span>
        </th>
      </tr>
    </thead>
  );
}

interface GridCellProps {
  /** The cell's name for assistive technology: "{column}, row {n}". */
  label: string;
  value: string;
  /** Why the solver would refuse the cell, or null. */
  problem: string | null;
  /** The id of the problem's text, unique in the page. */
  problemId: string;
  onInput: (value: string) => void;
  onPaste?: JSX.ClipboardEventHandler<HTMLInputElement>;
}

/** One cell's text box, the solver's refusal written under it. */
export function GridCell({ label, value, problem, problemId, onInput, onPaste }: GridCellProps) {
  return (
    <td class={problem ? "trades-grid__cell trades-grid__cell--refused" : "trades-grid__cell"}>
      <input
        type="text"
        spellcheck={false}
        aria-label={label}
        aria-invalid={problem ? "true" : undefined}
        aria-describedby={problem ? problemId : undefined}
        value={value}
        onInput={(event) => onInput(event.currentTarget.value)}
        onPaste={onPaste}
      />
      {problem && (
        <span class="trades-grid__problem" id={problemId}>
          {problem}
        </span>
      )}
    </td>
  );
}

/** A row's buttons: up, down and remove. */
export function RowActions({ r, last, onMove, onRemove }: { r: number; last: boolean; onMove: (by: -1 | 1) => void; onRemove: () => void }) {
  return (
    <td class="trades-grid__row-actions">
      <button type="button" aria-label={`Move row ${r + 1} up`} disabled={r === 0} onClick={() => onMove(-1)}>
        ↑
      </button>
      <button type="button" aria-label={`Move row ${r + 1} down`} disabled={last} onClick={() => onMove(1)}>
        ↓
      </button>
      <button type="button" aria-label={`Remove row ${r + 1}`} onClick={onRemove}>
        ✕
      </button>
    </td>
  );
}
