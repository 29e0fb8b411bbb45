import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { BringValuesDialog } from "./BringValuesDialog";
import type { CarryQuestion } from "../store/editorState";

afterEach(cleanup);

const question: CarryQuestion = {
  path: "/t/2024/CA_540.txt",
  source: "",
  target: "",
  unplaced: [],
  changes: [
    { key: "FederalReturn:", lineIndex: 1, before: "/r/US_1040_out.txt", after: "../2024/US_1040_out.txt", namesFile: true },
    { key: "L12", lineIndex: 4, before: "", after: "100 50", namesFile: false },
  ],
};

describe("the question before bringing values", () => {
  it("lists each line with its value now and the new one; a line naming a file starts unticked", () => {
    const onAnswer = vi.fn();
    const { container } = render(<BringValuesDialog question={question} onAnswer={onAnswer} />);
    expect([...container.querySelectorAll("tbody tr")].map((tr) => [...tr.querySelectorAll("td")].slice(1).map((td) => td.textContent))).toEqual([
      ["FederalReturn: names a file", "/r/US_1040_out.txt", "../2024/US_1040_out.txt"],
      ["L12", "(empty)", "100 50"],
    ]);
    const boxes = screen.getAllByRole<HTMLInputElement>("checkbox");
    expect(boxes.map((box) => box.checked)).toEqual([false, true]);
    fireEvent.click(screen.getByText("Bring 1 value"));
    expect(onAnswer).toHaveBeenLastCalledWith(new Set([4]));
    fireEvent.click(boxes[0]);
    fireEvent.click(screen.getByText("Bring 2 values"));
    expect(onAnswer).toHaveBeenLastCalledWith(new Set([4, 1]));
  });

  it("changes nothing on Cancel or Escape", () => {
    const onAnswer = vi.fn();
    render(<BringValuesDialog question={question} onAnswer={onAnswer} />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.click(screen.getByText("Cancel"));
    expect(onAnswer.mock.calls).toEqual([[null], [null]]);
  });
});
