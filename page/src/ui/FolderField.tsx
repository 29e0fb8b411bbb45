import { FolderOpen } from "lucide-preact";
import { useState } from "preact/hooks";
import { formCatalogue } from "../model/catalogue";
import { plainFailure } from "../model/plainFailure";
import { BUNDLED_LABEL, BUNDLED_MARKER, folderCheckText, isBundledRoot } from "../model/folderCheck";
import type { FolderCheckState } from "../store/editorState";
import "./ownFolder.css";
import { TextInput } from "./TextInput";

interface Props {
  otsRoot: string;
  folderCheck: FolderCheckState | null;
  onChange: (text: string) => void;
  /** Enter (again true), or leaving the field (again false). */
  onSettle: (again: boolean) => void;
  /** The desktop's folder chooser. */
  onChoose: () => void;
  /** A command is outstanding: the chooser, which starts one, waits. */
  busy?: boolean;
}

/** The OpenTaxSolver folder field and what the last check of its folder found. */
export function FolderField(props: Props) {
  const check = props.folderCheck?.otsRoot === props.otsRoot ? props.folderCheck : null;
  // The shipped copy is named in words; what the user types shows as typed until the box is left.
  const [typing, setTyping] = useState(false);
  const shown = !typing && isBundledRoot(props.otsRoot) ? BUNDLED_LABEL : props.otsRoot;
  return (
    <>
      <label class="field-stack">
        <span id="ots-root-caption">OpenTaxSolver folder</span>
        <div class="path-row">
          <TextInput
            value={shown}
            spellcheck={false}
            aria-labelledby="ots-root-caption"
            aria-describedby="ots-root-check"
            placeholder="Empty: the bundled stand-in"
            onValue={(text) => {
              setTyping(true);
              // The words are no path: left as they are, they keep the shipped copy.
              props.onChange(text === BUNDLED_LABEL ? BUNDLED_MARKER : text);
            }}
            onFocus={(event) => {
              // A path typed over the words replaces them.
              if (event.currentTarget.value === BUNDLED_LABEL) event.currentTarget.select();
            }}
            onKeyDown={(event) => event.key === "Enter" && props.onSettle(true)}
            onBlur={() => {
              setTyping(false);
              props.onSettle(false);
            }}
          />
          <button
            type="button"
            class="icon-button"
            aria-label="Choose folder"
            title="Choose folder"
            disabled={props.busy}
            onClick={() => props.onChoose()}
          >
            <FolderOpen size={17} aria-hidden="true" />
          </button>
        </div>
      </label>
      {/* Always there, at a fixed height, so a check ending while the user clicks below moves nothing. */}
      <div id="ots-root-check" class={check && isLacking(check) ? "folder-check folder-check--lacking" : "folder-check"} role="status">
        {check && <FolderCheckLines check={check} />}
      </div>
    </>
  );
}

interface StandInNoteProps {
  otsRoot: string;
  foundFolders: readonly string[];
  onUseFolder: (path: string) => void;
  onChoose: () => void;
}

/** While the shipped stand-in is in use: what it is, and the real copies found on this machine. */
export function StandInNote(props: StandInNoteProps) {
  if (!isBundledRoot(props.otsRoot)) return null;
  return (
    <div class="stand-in-note">
      <p>The bundled copy is a stand-in: it totals the amounts you enter and computes no tax.</p>
      {/* One line whatever the look for copies finds: an offer arriving after the first frame
          must not push the tabs below from under the pointer. A long path is cut, told in full on hover. */}
      <div class="stand-in-note__ways">
        {props.foundFolders.map((path) => {
          const offer = `Use the OpenTaxSolver 2025 found in ${path}`;
          return (
            <button key={path} type="button" class="link-button" title={offer} onClick={() => props.onUseFolder(path)}>
              {offer}
            </button>
          );
        })}
        <button type="button" class="link-button" onClick={() => props.onChoose()}>
          Choose your OpenTaxSolver folder
        </button>
      </div>
    </div>
  );
}

function isLacking(check: FolderCheckState): boolean {
  return check.failure !== "" || (check.facts !== null && (!check.facts.hasTemplates || !check.facts.hasBin));
}

function FolderCheckLines({ check }: { check: FolderCheckState }) {
  if (check.failure !== "") return <p>{plainFailure(check.failureCode ? { message: check.failure, code: check.failureCode } : check.failure)}</p>;
  if (check.facts === null) return <p>Checking the folder…</p>;
  const missingForms = check.missingForms ?? null;
  const { summary, reason } = folderCheckText(check.facts, formCatalogue.length, {
    bundled: isBundledRoot(check.otsRoot),
    missingForms,
  });
  return (
    <>
      <p>{summary}</p>
      {/* Only the first few missing forms are named in the line; the tip names them all. */}
      {reason && <p title={missingForms && missingForms.length > 0 ? missingForms.join(", ") : undefined}>{reason}</p>}
    </>
  );
}
