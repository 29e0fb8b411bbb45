import { afterEach, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import { FieldsView } from "./FieldsView";
import { parseTemplate } from "../model/template";

afterEach(cleanup);

it("offers Yes and No on every line under a check-box comment and writes the letter the boxes take", () => {
  const TEXT = "{ Check all applicable boxes. }\nYou_65+\nYou_Blind\nName:  Ada\n";
  const fields = parseTemplate(TEXT);
  const onFieldChange = vi.fn();
  const { container } = render(
    <FieldsView text={TEXT} fields={fields} searchText="" onSearchChange={vi.fn()} onFieldChange={onFieldChange} onEntriesChange={vi.fn()} />,
  );
  const controls = [...container.querySelectorAll<HTMLElement>(".tax-field")].map((card) => {
    const select = card.querySelector("select");
    return select === null ? "text" : [...select.options].map((option) => option.textContent).join(",");
  });
  expect(controls).toEqual(["Blank,Yes,No", "Blank,Yes,No", "text"]);
  fireEvent.change(container.querySelectorAll("select")[1], { target: { value: "Yes" } });
  expect(onFieldChange).toHaveBeenLastCalledWith(fields[1], "Y");
});
