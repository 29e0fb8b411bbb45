// The entries of a list field as rows: the amount (or a record's words), its
// note and a button to remove it, then a button to add one, as a user adds a
// second W-2. Every change writes the field's lines again through
// setFieldEntries, so the text stays the only state; the one exception is a row
// with no value yet (just added, or emptied while typing), which the text cannot
// hold and which stays here until it gets a value or the focus leaves it.

import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { amountsTotal, columnHint, type EntryText } from "../model/entries";
import type { EntryFlag } from "../model/entryChecks";
import { recordColumns } from "../model/recordColumns";
import type { TemplateField } from "../model/template";
import { TextInput } from "./TextInput";

export type EntriesChange = (field: TemplateField, entries: readonly EntryText[]) => void;

interface Props {
  field: TemplateField;
  onChange: EntriesChange;
  /** The field stands on its line alone: show rows only once the user adds one. */
  oneLine: boolean;
  /** The control of a one-line field, shown until then. */
  children?: ComponentChildren;
  /** For each entry, what the solver would refuse in it. */
  flags?: readonly (EntryFlag | null)[];
}

/** A row the text cannot hold yet: no value, at `position` among the rows. */
interface HeldRow {
  position: number;
  note: string;
}

export function EntryList({ field, onChange, oneLine, children, flags = [] }: Props) {
  const [held, setHeld] = useState<HeldRow | null>(null);
  const [expanded, setExpanded] = useState(false);
  const list = useRef<HTMLDivElement>(null);
  // The row whose value box takes the focus after the next drawing (after an add or a remove).
  const focusRow = useRef<number | null>(null);

  useLayoutEffect(() => {
    const position = focusRow.current;
    if (position === null || list.current === null) return;
    focusRow.current = null;
    const rows = list.current.querySelectorAll<HTMLInputElement>(".entry-row__value");
    const target = rows[Math.min(position, rows.length - 1)] ?? list.current.querySelector<HTMLButtonElement>(".entry-list__add");
    target?.focus();
  });

  const entries = field.entries;
  // An empty list spread over its lines shows one blank row to type the first entry into.
  const blank = held ?? (entries.length === 0 && !oneLine ? { position: 0, note: "" } : null);
  const rows: EntryText[] = entries.slice();
  if (blank !== null) rows.splice(Math.min(blank.position, rows.length), 0, { value: "", note: blank.note });
  const heldAt = blank === null ? -1 : Math.min(blank.position, entries.length);
  const without = (position: number) => rows.filter((_, i) => i !== position && i !== heldAt);
  const word = field.kind === "records" ? "Record" : "Amount";
  // A record's comment column is a cell of its own, in the column's place: a description first stands first.
  const commentColumn = field.kind === "records" ? (recordColumns(field.description)?.comment ?? null) : null;
  const noteName = commentColumn?.name ?? "Note";
  /** The entry a row shows (its position among the field's entries), or null for the held row. */
  const entryAt = (position: number) => (position === heldAt ? null : heldAt >= 0 && position > heldAt ? position - 1 : position);

  const changeValue = (position: number, value: string) => {
    if (value.trim() === "") {
      // An emptied row stays in view while the user types its new value.
      setHeld({ position, note: rows[position].note });
      if (position !== heldAt) onChange(field, without(position));
      return;
    }
    const next = rows.map((row, i) => (i === position ? { ...row, value } : row));
    if (position === heldAt) setHeld(null);
    onChange(field, next);
  };

  const changeNote = (position: number, note: string) => {
    if (position === heldAt) setHeld({ position, note });
    else onChange(field, rows.map((row, i) => (i === position ? { ...row, note } : row)).filter((_, i) => i !== heldAt));
  };

  const remove = (position: number) => {
    focusRow.current = position;
    if (position === heldAt) setHeld(null);
    else onChange(field, without(position));
    if (blank !== null && position < heldAt) setHeld({ ...blank, position: blank.position - 1 });
  };

  const add = () => {
    setExpanded(true);
    setHeld({ position: rows.length, note: "" });
    focusRow.current = rows.length;
  };

  // The held row goes when the focus leaves it for anything outside it.
  const leave = (position: number, event: FocusEvent) => {
    if (position !== heldAt) return;
    const row = event.currentTarget as HTMLElement;
    if (!row.contains(event.relatedTarget as Node | null)) setHeld(null);
  };

  const showRows = expanded || blank !== null || !oneLine;
  const hint = field.kind === "records" ? columnHint(field.description) : "";
  const total = field.kind === "amounts" ? amountsTotal(entries) : null;
  const amounts = entries.reduce((count, entry) => count + (entry.value === "" ? 0 : entry.value.split(" ").length), 0);

  return (
    <div class="entry-list" ref={list}>
      {showRows ? (
        <>
          {hint !== "" && <div class="entry-list__columns">{hint}</div>}
          {rows.map((row, position) => {
            const entry = entryAt(position);
            const flag = entry === null ? null : (flags[entry] ?? null);
            const flagId = `${field.id}-flag-${position}`;
            const note = (
              <TextInput
                class="entry-row__note"
                value={row.note}
                placeholder={noteName}
                title={row.note}
                aria-label={`${noteName} ${position + 1}`}
                onValue={(text) => changeNote(position, text)}
              />
            );
            return (
              <div
                class={commentColumn?.before === 0 ? "entry-row entry-row--comment-first" : "entry-row"}
                key={position}
                data-entry={entry ?? undefined}
                onFocusOut={(event) => leave(position, event)}
              >
                {commentColumn?.before === 0 && note}
                <TextInput
                  class="entry-row__value"
                  value={row.value}
                  spellcheck={false}
                  aria-label={`${word} ${position + 1}`}
                  aria-invalid={flag !== null ? "true" : undefined}
                  aria-describedby={flag !== null ? flagId : undefined}
                  onValue={(text) => changeValue(position, text)}
                />
                {commentColumn?.before !== 0 && note}
                <button type="button" class="entry-row__remove" aria-label={`Remove entry ${position + 1}`} title="Remove entry" onClick={() => remove(position)}>
                  ×
                </button>
                {flag !== null && (
                  <p class="entry-row__flag" id={flagId}>
                    {flag.message}
                  </p>
                )}
              </div>
            );
          })}
        </>
      ) : (
        <>
          {children}
          {flags.map((flag, entry) => flag !== null && <p class="entry-row__flag" key={entry}>{flag.message}</p>)}
        </>
      )}
      <div class="entry-list__foot">
        <button type="button" class="entry-list__add" onClick={add}>
          Add entry
        </button>
        {field.kind === "amounts" && (showRows || amounts > 1) && (
          <span class="entry-list__total">
            {total === null || flags.some((flag) => flag !== null) ? "Total: not every entry is an amount" : `Total: ${total}`}
          </span>
        )}
      </div>
    </div>
  );
}
