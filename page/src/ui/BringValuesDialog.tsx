import "./bringValues.css";
import { useEffect, useRef, useState } from "preact/hooks";
import { lineName } from "../model/lineName";
import type { CarryQuestion } from "../store/editorState";

interface Props {
  question: CarryQuestion;
  /** The picked lines by line index, or null for Cancel. */
  onAnswer: (picked: ReadonlySet<number> | null) => void;
}

/**
 * The question before "Bring values from a file" changes anything: each line it
 * would change, named by its description, with its value now and the value it would
 * take. Lines that name another file start unticked. From last year's return only the
 * lines that carry over (names, numbers, address, status, dependants, bank) start
 * ticked: its amounts and lists are last year's money.
 */
export function BringValuesDialog({ question, onAnswer }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const [picked, setPicked] = useState<ReadonlySet<number>>(
    () =>
      new Set(
        question.changes.filter((change) => (question.lastYear ? change.carries : !change.namesFile)).map((change) => change.lineIndex),
      ),
  );
  useEffect(() => {
    const returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    box.current?.querySelector<HTMLButtonElement>("[data-choice=bring]")?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      onAnswer(null);
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      returnTo?.focus();
    };
  }, [question, onAnswer]);

  const toggle = (line: number) => {
    const next = new Set(picked);
    if (next.has(line)) next.delete(line);
    else next.add(line);
    setPicked(next);
  };
  const shown = (value: string) => (value === "" ? "(empty)" : value);
  return (
    <div class="dialog-backdrop">
      <div ref={box} class="dialog dialog--wide" role="dialog" aria-modal="true" aria-labelledby="bring-values-text">
        <p id="bring-values-text">
          Bring these values from {question.path}? Only the ticked lines change;{" "}
          {question.lastYear
            ? "names, numbers, address, filing status, dependants and bank details start ticked, last year's amounts and lists change only when you tick them."
            : "a line that names another file changes only when you tick it."}
        </p>
        <div class="bring-values-list">
          <table>
            <thead>
              <tr>
                <th scope="col">Change</th>
                <th scope="col">Line</th>
                <th scope="col">Now</th>
                <th scope="col">From the file</th>
              </tr>
            </thead>
            <tbody>
              {question.changes.map((change) => (
                <tr key={change.lineIndex} data-names-file={change.namesFile ? "yes" : undefined}>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Change ${lineName(change.key, change.description)}`}
                      checked={picked.has(change.lineIndex)}
                      onChange={() => toggle(change.lineIndex)}
                    />
                  </td>
                  <td>
                    {lineName(change.key, change.description)}
                    {change.namesFile && <small> names a file</small>}
                  </td>
                  <td>{shown(change.before)}</td>
                  <td>{shown(change.after)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <div class="dialog-actions">
          <button type="button" data-choice="bring" class="button button--primary" disabled={picked.size === 0} onClick={() => onAnswer(picked)}>
            Bring {picked.size} {picked.size === 1 ? "value" : "values"}
          </button>
          <button type="button" class="button button--secondary" onClick={() => onAnswer(null)}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}

