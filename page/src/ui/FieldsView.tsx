import { Component } from "preact";
import { useLayoutEffect, useMemo, useRef } from "preact/hooks";
import { checkBoxLines, fieldOptions, filterFields, groupBySection, shownChoice, writtenChoice, type TemplateField } from "../model/template";
import { entryFlags, type EntryFlag } from "../model/entryChecks";
import { EntryList, type EntriesChange } from "./EntryList";
import { sameField } from "./fieldList";
import { namesOutputFile } from "../model/outputFiles";
import { OutputFilePicker } from "./OutputFilePicker";
import { FileLinkStatus } from "./FileLinkStatus";
import { EditRecordsButton, EditTradesButton } from "./TradesPanel";
import { TextInput } from "./TextInput";
import { LineHelp } from "./LineHelp";
import { instructionFor, NO_INSTRUCTIONS, officialPage, type LineInstruction, type LineInstructions } from "../model/lineInstructions";

type FieldChange = (field: TemplateField, value: string) => void;

type Flags = readonly (EntryFlag | null)[];
const NO_FLAGS: Flags = [];

interface Props {
  /** The text the fields were read from: the entries' checks read their lines as the solver does. */
  text: string;
  fields: readonly TemplateField[];
  searchText: string;
  onSearchChange: (text: string) => void;
  onFieldChange: FieldChange;
  onEntriesChange: EntriesChange;
  /** The open form: its official instructions page, when one is known, is linked above the fields. */
  formId?: string;
  /** The help texts of the form's lines in the OpenTaxSolver copy. */
  instructions?: LineInstructions;
}

export const fieldCount = (n: number): string => (n === 1 ? "1 field" : `${n} fields`);

/** The entries' flags joined, to tell whether a card's flags changed. */
const flagsKey = (flags: Flags) => flags.map((flag) => flag?.message ?? "").join("\n");

export function FieldsView({ text, fields, searchText, onSearchChange, onFieldChange, onEntriesChange, formId = "", instructions = NO_INSTRUCTIONS }: Props) {
  const visibleFields = useMemo(
    () => filterFields(fields, searchText, (field) => instructionFor(instructions, field.key)?.heading ?? ""),
    [fields, searchText, instructions],
  );
  const official = officialPage(formId);
  const flags = useMemo(() => {
    const lines = text.split("\n");
    const byField = new Map<string, Flags>();
    for (const field of fields) {
      if (field.entries.length === 0) continue;
      const found = entryFlags(lines, field);
      if (found.some((flag) => flag !== null)) byField.set(field.id, found);
    }
    return byField;
  }, [text, fields]);
  const checkBoxes = useMemo(() => checkBoxLines(fields), [fields]);
  const groups = useMemo(() => groupBySection(visibleFields), [visibleFields]);
  const list = useRef<HTMLDivElement>(null);
  const searched = searchText.trim();
  // Each change of the search brings its first match into view, at the top of the list.
  const firstSearch = useRef(true);
  useLayoutEffect(() => {
    if (firstSearch.current) {
      firstSearch.current = false;
      return;
    }
    if (searched !== "" && list.current) list.current.scrollTop = 0;
  }, [searched]);
  return (
    <section class="fields-view">
      <div class="fields-toolbar">
        <label class="search-box">
          <span>Search fields</span>
          <TextInput value={searchText} onValue={onSearchChange} />
        </label>
        <div class="field-count">{fieldCount(visibleFields.length)}</div>
        {official !== null && (
          <a class="fields-toolbar__official" href={official} target="_blank" rel="noreferrer">
            Official instructions
          </a>
        )}
      </div>
      <div class="section-list" ref={list}>
        {groups.map((group) => (
          <FieldSection
            key={group.section}
            section={group.section}
            fields={group.fields}
            flags={flags}
            checkBoxes={checkBoxes}
            instructions={instructions}
            onFieldChange={onFieldChange}
            onEntriesChange={onEntriesChange}
          />
        ))}
        {visibleFields.length === 0 && searchText.trim() !== "" && (
          <div class="empty-state empty-state--compact">
            <p>{`No fields match "${searchText.trim()}".`}</p>
          </div>
        )}
      </div>
    </section>
  );
}

// After a load or a raw edit every field is a new object. Comparing by content
// lets only the sections and cards whose lines changed be drawn again, which
// keeps typing quick in long templates.

interface SectionProps {
  section: string;
  fields: readonly TemplateField[];
  flags: ReadonlyMap<string, Flags>;
  checkBoxes: ReadonlySet<string>;
  instructions: LineInstructions;
  onFieldChange: FieldChange;
  onEntriesChange: EntriesChange;
}

class FieldSection extends Component<SectionProps> {
  shouldComponentUpdate(next: SectionProps): boolean {
    const { section, fields, onFieldChange, onEntriesChange } = this.props;
    if (next.section !== section || next.onFieldChange !== onFieldChange || next.onEntriesChange !== onEntriesChange) return true;
    if (next.instructions !== this.props.instructions) return true;
    if (next.fields.length !== fields.length) return true;
    const flagsOf = (props: SectionProps, field: TemplateField) => flagsKey(props.flags.get(field.id) ?? NO_FLAGS);
    return next.fields.some(
      (field, index) =>
        !sameField(field, fields[index]) ||
        flagsOf(next, field) !== flagsOf(this.props, fields[index]) ||
        next.checkBoxes.has(field.id) !== this.props.checkBoxes.has(fields[index].id),
    );
  }

  render({ section, fields, flags, checkBoxes, instructions, onFieldChange, onEntriesChange }: SectionProps) {
    return (
      <section class="field-section">
        <h3>{section}</h3>
        <div class="field-grid">
          {fields.map((field) => (
            <TaxField
              key={field.id}
              field={field}
              flags={flags.get(field.id) ?? NO_FLAGS}
              checkBox={checkBoxes.has(field.id)}
              instruction={instructionFor(instructions, field.key)}
              onChange={onFieldChange}
              onEntriesChange={onEntriesChange}
            />
          ))}
        </div>
      </section>
    );
  }
}

interface FieldProps {
  field: TemplateField;
  onChange: FieldChange;
  /** A line under a check-box comment: a yes/no answer. */
  checkBox?: boolean;
}

interface TaxFieldProps extends FieldProps {
  onEntriesChange: EntriesChange;
  flags: Flags;
  instruction?: LineInstruction;
}

// A caption that is only a form's line code ("L1a", "S12") reads as words with the description beside it.
const LINE_CODE = /^[A-Za-z]{1,3}\d+[A-Za-z]{0,2}$/;

/** A list whose entries and ";" all stand on its key line: edited as one value until the user adds an entry. */
function standsOnOneLine(field: TemplateField): boolean {
  if (field.entries.some((entry) => entry.lineIndex !== field.lineIndex)) return false;
  let inComment = false;
  for (const char of field.suffix) {
    if (inComment) inComment = char !== "}";
    else if (char === "{") inComment = true;
    else if (char === ";") return true;
  }
  return false;
}

class TaxField extends Component<TaxFieldProps> {
  shouldComponentUpdate(next: TaxFieldProps): boolean {
    const { onChange, onEntriesChange, field, flags, checkBox, instruction } = this.props;
    return (
      next.onChange !== onChange ||
      next.instruction !== instruction ||
      next.checkBox !== checkBox ||
      next.onEntriesChange !== onEntriesChange ||
      !sameField(next.field, field) ||
      flagsKey(next.flags) !== flagsKey(flags)
    );
  }

  render({ field, flags, checkBox, instruction, onChange, onEntriesChange }: TaxFieldProps) {
    const besideLabel = LINE_CODE.test(field.label) && field.description !== "";
    const caption = (
      <>
        <span class="tax-field__label" id={labelId(field)}>
          {field.label}
        </span>
        {besideLabel && (
          <span class="tax-field__description" id={hintId(field)}>
            {field.description}
          </span>
        )}
      </>
    );
    const hint = (
      <>
        {!besideLabel && field.description !== "" && (
          <span class="tax-field__hint" id={hintId(field)}>
            {field.description}
          </span>
        )}
        {instruction && <LineHelp instruction={instruction} id={`tax-field-${field.lineIndex}-help`} />}
      </>
    );
    const oneLine = standsOnOneLine(field);
    // An answer list is chosen, not added to, while it holds one answer on its key line.
    if ((field.kind !== "amounts" && field.kind !== "records") || (oneLine && fieldOptions(field) !== null)) {
      return (
        <label class="tax-field" data-field={field.id}>
          <span class="tax-field__caption">{caption}</span>
          <FieldControl field={field} onChange={onChange} checkBox={checkBox} />
          {namesOutputFile(field) && <OutputFilePicker field={field} onChange={onChange} />}
          <FileLinkStatus field={field} />
          <EditTradesButton field={field} onChange={onChange} />
          {hint}
        </label>
      );
    }
    return (
      <div class="tax-field tax-field--list" role="group" aria-labelledby={labelId(field)} data-field={field.id}>
        <span class="tax-field__caption">{caption}</span>
        <EntryList field={field} onChange={onEntriesChange} oneLine={oneLine} flags={flags}>
          <FieldControl field={field} onChange={onChange} />
        </EntryList>
        <EditRecordsButton field={field} />
        {hint}
      </div>
    );
  }
}

// One field per line, so the line number names a card's parts. The control is named
// by the caption alone; the description, beside the caption or under the control, describes it.
const labelId = (field: TemplateField) => `tax-field-${field.lineIndex}-label`;
const hintId = (field: TemplateField) => `tax-field-${field.lineIndex}-hint`;

/** A choice list when the field offers one, else free text. */
export function FieldControl({ field, onChange, checkBox = false }: FieldProps) {
  const options = fieldOptions(field, checkBox);
  const names = {
    "aria-labelledby": labelId(field),
    "aria-describedby": field.description !== "" ? hintId(field) : undefined,
  };
  if (options !== null) {
    // A value written in another spelling shows as its choice ("no" and "N" as "No") without
    // touching the line; one that is no choice at all is shown as it is, never hidden. A
    // picked yes/no is written in the spelling the field already uses.
    const shown = shownChoice(options, field.value) ?? field.value;
    const listed = options.includes(shown) ? options : shown === "" ? ["", ...options] : [...options, shown];
    return (
      <select {...names} value={shown} onChange={(event) => onChange(field, writtenChoice(field, event.currentTarget.value, checkBox))}>
        {listed.map((option) => (
          <option key={option} value={option}>
            {option === "" ? "Blank" : option}
          </option>
        ))}
      </select>
    );
  }
  return (
    <TextInput {...names} value={field.value} spellcheck={false} onValue={(text) => onChange(field, text)} />
  );
}
