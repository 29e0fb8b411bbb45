// The "Return" tab: the folder of the open return with each form file, its status
// and headline figures, "Compute all" with its progress, and "New return".
// Loaded the first time the tab is shown.

import "./returnView.css";
import { useState } from "preact/hooks";
import { useStoreState } from "./useStoreState";
import { formCatalogue } from "../model/catalogue";
import { NOT_IN_COPY } from "../store/folder";
import { statusText } from "../model/returnForms";
import type { ReturnState } from "../store/returnState";
import type { ReturnStore } from "../store/returnStore";
import { BringValuesDialog } from "./BringValuesDialog";
import { useSteadyText } from "./useSteadyText";

/** The least time between two progress lines shown. */
const PROGRESS_GAP_MS = 100;

function useReturnState(store: ReturnStore): ReturnState {
  return useStoreState(store);
}

// The forms a new return offers: the federal return and its forms, and the states.
const OFFERED = formCatalogue;
const NONE: ReadonlySet<string> = new Set();

function NewReturnPanel({ store, onClose, notInCopy }: { store: ReturnStore; onClose: () => void; notInCopy: ReadonlySet<string> }) {
  const [ticked, setChosen] = useState<ReadonlySet<string>>(() => new Set(["us-1040"]));
  // A form the OpenTaxSolver copy lacks cannot be one of the return's: its template is not there.
  const chosen = new Set([...ticked].filter((id) => !notInCopy.has(id)));
  const toggle = (id: string) => {
    const next = new Set(chosen);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setChosen(next);
  };
  const ids = OFFERED.filter((form) => chosen.has(form.id)).map((form) => form.id);
  return (
    <section class="new-return" aria-label="New return">
      <h3>New return</h3>
      <p>
        Tick the forms of the return, then choose an empty folder for it. Each form will read the others' outputs from that folder.
        "Start from last year" then asks for last year's folder and shows, form by form, the values it would bring.
      </p>
      {["Federal", "State"].map((category) => (
        <fieldset key={category}>
          <legend>{category}</legend>
          {OFFERED.filter((form) => form.category === category).map((form) =>
            notInCopy.has(form.id) ? (
              <label key={form.id} class="new-return__absent" title={`${form.title} is ${NOT_IN_COPY}`}>
                <input type="checkbox" name={form.id} checked={false} disabled />
                {form.title} <small>({NOT_IN_COPY})</small>
              </label>
            ) : (
              <label key={form.id}>
                <input type="checkbox" name={form.id} checked={chosen.has(form.id)} onChange={() => toggle(form.id)} />
                {form.title}
              </label>
            ),
          )}
        </fieldset>
      ))}
      <div class="return-actions">
        <button
          type="button"
          class="button button--primary"
          disabled={ids.length === 0}
          onClick={() => void store.newReturnInChosenFolder(ids).then((made) => made && onClose())}
        >
          Choose folder and start
        </button>
        <button
          type="button"
          class="button button--secondary"
          disabled={ids.length === 0}
          onClick={() => void store.startFromLastYearInChosenFolders(ids).then((made) => made && onClose())}
        >
          Start from last year
        </button>
        <button type="button" class="button button--secondary" onClick={onClose}>
          Cancel
        </button>
      </div>
    </section>
  );
}

/**
 * `editorBusy`: the editor's own run or another of its commands goes on, so "Compute all" waits.
 * `onGoToField`: opens a failed form and shows the field its reason names.
 */
export function ReturnView({
  store,
  editorBusy = false,
  onGoToField,
  notInCopy = NONE,
}: {
  store: ReturnStore;
  editorBusy?: boolean;
  onGoToField?: (path: string, place: { fieldId: string; entry: number | null }) => void;
  /** The ids of the forms the OpenTaxSolver copy in use lacks: "New return" offers them greyed. */
  notInCopy?: ReadonlySet<string>;
}) {
  const state = useReturnState(store);
  // Forms compute in milliseconds each: the line follows at a pace the eye can read, and the
  // chain does not wait on a frame per form. The click that starts it draws a frame of its own.
  const progress = useSteadyText(state.progress, PROGRESS_GAP_MS, state.running);
  const [starting, setStarting] = useState(false);
  return (
    <div class="return-view">
      <div class="return-actions">
        <button type="button" class="button button--primary" disabled={state.running || editorBusy || state.folder === ""}
          onClick={() => void store.computeAll()}
        >
          Compute all
        </button>
        {state.running && (
          <button type="button" class="button button--secondary" onClick={() => void store.stop()}>
            Stop
          </button>
        )}
        <button type="button" class="button button--secondary" disabled={state.running} onClick={() => setStarting(true)}>
          New return
        </button>
      </div>
      {starting && <NewReturnPanel store={store} onClose={() => setStarting(false)} notInCopy={notInCopy} />}
      {state.carry && <BringValuesDialog question={state.carry} onAnswer={store.answerCarry} />}
      {/* No text node for an empty line: the page's framework writes an empty text again at every redraw. */}
      <p class="return-progress" role="status">
        {(state.running ? progress : state.progress || state.outcome) || null}
      </p>
      {state.notes.map((note) => (
        <p key={note} class="return-note">
          {note}
        </p>
      ))}
      {state.figures.length > 0 && (
        <section class="return-figures" aria-label="Whole return">
          {state.figures.map((figure) => (
            <div key={figure.form}>
              <span>{figure.form}</span>
              <strong>{figure.amount}</strong>
              <small>{figure.caption}</small>
            </div>
          ))}
        </section>
      )}
      {state.folder === "" ? (
        <div class="empty-state">
          <p>Open or save a return file to see the forms of its folder, or start a new return.</p>
        </div>
      ) : (
        <section aria-label="Forms of the return">
          <p class="return-folder">
            Folder <strong>{state.folder}</strong>
          </p>
          {state.failure !== "" && <p class="return-failure">{state.failure}</p>}
          {state.rows.length === 0 && !state.loading && state.failure === "" && <p>No form files in this folder.</p>}
          {state.rows.length > 0 && (
            <table class="return-forms">
              <thead>
                <tr>
                  <th scope="col">Form</th>
                  <th scope="col">File</th>
                  <th scope="col">Status</th>
                  <th scope="col">Figures</th>
                  <th scope="col" aria-label="Open" />
                </tr>
              </thead>
              <tbody>
                {state.rows.map((row) => (
                  <tr key={row.name} data-file={row.name} data-status={row.status.kind}>
                    <td>{row.form.title}</td>
                    <td>{row.name}</td>
                    <td class="return-status">
                      {statusText(row.status)}
                      {row.place && onGoToField && (
                        <button type="button" class="button button--secondary return-go" disabled={state.running} onClick={() => onGoToField(row.path, row.place!)}>
                          Go to field
                        </button>
                      )}
                    </td>
                    <td>
                      {row.figures
                        .filter((tile) => tile.part === "refund" || tile.part === "owed")
                        .map((tile) => `${tile.caption} ${tile.amount}`)
                        .join(", ") || null}
                    </td>
                    <td>
                      <button type="button" class="button button--secondary" disabled={state.running} onClick={() => void store.openForm(row.path)}>
                        Open
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      )}
    </div>
  );
}
