import { Component } from "preact";
import { useMemo } from "preact/hooks";
import { fieldOptions, filterFields, groupBySection, type TemplateField } from "../model/template";
import { sameField } from "./fieldList";
import { namesOutputFile } from "../model/outputFiles";
import { OutputFilePicker } from "./OutputFilePicker";

type FieldChange = (field: TemplateField, value: string) => void;

interface Props {
  fields: readonly TemplateField[];
  searchText: string;
  onSearchChange: (text: string) => void;
  onFieldChange: FieldChange;
}

export function FieldsView({ fields, searchText, onSearchChange, onFieldChange }: Props) {
  const visibleFields = useMemo(() => filterFields(fields, searchText), [fields, searchText]);
  const groups = useMemo(() => groupBySection(visibleFields), [visibleFields]);
  return (
    <section class="fields-view">
      <div class="fields-toolbar">
        <label class="search-box">
          <span>Search fields</span>
          <input type="text" value={searchText} onInput={(event) => onSearchChange(event.currentTarget.value)} />
        </label>
        <div class="field-count">{`${visibleFields.length} fields`}</div>
      </div>
      <div class="section-list">
        {groups.map((group) => (
          <FieldSection key={group.section} section={group.section} fields={group.fields} onFieldChange={onFieldChange} />
        ))}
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
}

class FieldSection extends Component<SectionProps> {
  shouldComponentUpdate(next: SectionProps): boolean {
    const { section, fields, onFieldChange } = this.props;
    if (next.section !== section || next.onFieldChange !== onFieldChange) return true;
    if (next.fields.length !== fields.length) return true;
    return next.fields.some((field, index) => !sameField(field, fields[index]));
  }

  render({ section, fields, onFieldChange }: SectionProps) {
    return (
      <section class="field-section">
        <h3>{section}</h3>
        <div class="field-grid">
          {fields.map((field) => (
            <TaxField key={field.id} field={field} onChange={onFieldChange} />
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

class TaxField extends Component<FieldProps> {
  shouldComponentUpdate(next: FieldProps): boolean {
    return next.onChange !== this.props.onChange || !sameField(next.field, this.props.field);
  }

  render({ field, onChange }: FieldProps) {
    return (
      <label class="tax-field">
        <span class="tax-field__label">{field.label}</span>
        <FieldControl field={field} onChange={onChange} />
        {namesOutputFile(field) && <OutputFilePicker field={field} onChange={onChange} />}
        {field.comment !== "" && <span class="tax-field__hint">{field.comment}</span>}
      </label>
    );
  }
}

/** A yes/no choice list when the field offers one, else free text. */
export function FieldControl({ field, onChange }: FieldProps) {
  const options = fieldOptions(field);
  if (options !== null) {
    // A value that is none of the choices (say "no" against "No") shows "Blank"
    // without touching the line until the user picks.
    const shown = options.includes(field.value) ? field.value : options[0];
    return (
      <select value={shown} onChange={(event) => onChange(field, event.currentTarget.value)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {option === "" ? "Blank" : option}
          </option>
        ))}
      </select>
    );
  }
  return (
    <input
      type="text"
      value={field.value}
      spellcheck={false}
      onInput={(event) => onChange(field, event.currentTarget.value)}
    />
  );
}
