import { Component } from "preact";
import { useLayoutEffect, useMemo, useRef } from "preact/hooks";
import { fieldOptions, filterFields, groupBySection, shownChoice, type TemplateField } from "../model/template";
import { EntryList, type EntriesChange } from "./EntryList";
import { sameField } from "./fieldList";
import { namesOutputFile } from "../model/outputFiles";
import { OutputFilePicker } from "./OutputFilePicker";
import { TextInput } from "./TextInput";

type FieldChange = (field: TemplateField, value: string) => void;

interface Props {
  fields: readonly TemplateField[];
  searchText: string;
  onSearchChange: (text: string) => void;
  onFieldChange: FieldChange;
  onEntriesChange: EntriesChange;
}

export const fieldCount = (n: number): string => (n === 1 ? "1 field" : `${n} fields`);

export function FieldsView({ fields, searchText, onSearchChange, onFieldChange, onEntriesChange }: Props) {
  const visibleFields = useMemo(() => filterFields(fields, searchText), [fields, searchText]);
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
      </div>
      <div class="section-list" ref={list}>
        {groups.map((group) => (
          <FieldSection
            key={group.section}
            section={group.section}
            fields={group.fields}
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
  onFieldChange: FieldChange;
  onEntriesChange: EntriesChange;
}

class FieldSection extends Component<SectionProps> {
  shouldComponentUpdate(next: SectionProps): boolean {
    const { section, fields, onFieldChange, onEntriesChange } = this.props;
    if (next.section !== section || next.onFieldChange !== onFieldChange || next.onEntriesChange !== onEntriesChange) return true;
    if (next.fields.length !== fields.length) return true;
    return next.fields.some((field, index) => !sameField(field, fields[index]));
  }

  render({ section, fields, onFieldChange, onEntriesChange }: SectionProps) {
    return (
      <section class="field-section">
        <h3>{section}</h3>
        <div class="field-grid">
          {fields.map((field) => (
            <TaxField key={field.id} field={field} onChange={onFieldChange} onEntriesChange={onEntriesChange} />
          ))}
        </div>
      </section>
    );
  }
}

interface FieldProps {
  field: TemplateField;
  onChange: FieldChange;
}

interface TaxFieldProps extends FieldProps {
  onEntriesChange: EntriesChange;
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
    const { onChange, onEntriesChange, field } = this.props;
    return next.onChange !== onChange || next.onEntriesChange !== onEntriesChange || !sameField(next.field, field);
  }

  render({ field, onChange, onEntriesChange }: TaxFieldProps) {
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
    const hint = !besideLabel && field.description !== "" && (
      <span class="tax-field__hint" id={hintId(field)}>
        {field.description}
      </span>
    );
    const oneLine = standsOnOneLine(field);
    // An answer list is chosen, not added to, while it holds one answer on its key line.
    if ((field.kind !== "amounts" && field.kind !== "records") || (oneLine && fieldOptions(field) !== null)) {
      return (
        <label class="tax-field" data-field={field.id}>
          <span class="tax-field__caption">{caption}</span>
          <FieldControl field={field} onChange={onChange} />
          {namesOutputFile(field) && <OutputFilePicker field={field} onChange={onChange} />}
          {hint}
        </label>
      );
    }
    return (
      <div class="tax-field tax-field--list" role="group" aria-labelledby={labelId(field)} data-field={field.id}>
        <span class="tax-field__caption">{caption}</span>
        <EntryList field={field} onChange={onEntriesChange} oneLine={oneLine}>
          <FieldControl field={field} onChange={onChange} />
        </EntryList>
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
export function FieldControl({ field, onChange }: FieldProps) {
  const options = fieldOptions(field);
  const names = {
    "aria-labelledby": labelId(field),
    "aria-describedby": field.description !== "" ? hintId(field) : undefined,
  };
  if (options !== null) {
    // A value written in another letter case shows as its choice ("no" as "No") without
    // touching the line; one that is no choice at all is shown as it is, never hidden.
    const shown = shownChoice(options, field.value) ?? field.value;
    const listed = options.includes(shown) ? options : [...options, shown];
    return (
      <select {...names} value={shown} onChange={(event) => onChange(field, event.currentTarget.value)}>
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
