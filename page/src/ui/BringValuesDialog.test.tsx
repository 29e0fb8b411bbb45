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
    { key: "FederalReturn:", lineIndex: 1, before: "/r/US_1040_out.txt", after: "../2024/US_1040_out.txt", namesFile: true, description: "", carries: false },
    { key: "L12", lineIndex: 4, before: "", after: "100 50", namesFile: false, description: "", carries: false },
  ],
};

// Last year's return: the name carries, the wages do not; each line named by what the form says of it.
const lastYear: CarryQuestion = {
  path: "/t/2024/US_1040.txt",
  source: "",
  target: "",
  unplaced: [],
  lastYear: true,
  changes: [
    { key: "Your_First_Name:", lineIndex: 3, before: "", after: "Ada", namesFile: false, description: "", carries: true },
    {
      key: "L1a",
      lineIndex: 9,
      before: "",
      after: "52000.00",
      namesFile: false,
      description: "Wages, salaries, tips (W-2 box 1): one W-2 per line, the employer as a note",
      carries: false,
    },
    { key: "D6", lineIndex: 20, before: "", after: "/t/2024/US_1040_out.txt", namesFile: true, description: "Loss carry-over", carries: true },
  ],
};

describe("the question before bringing values", () => {
  it("lists each line with its value now and the new one; a line naming a file starts unticked", () => {
    const onAnswer = vi.fn();
    const { container } = render(<BringValuesDialog question={question} onAnswer={onAnswer} />);
    expect([...container.querySelectorAll("tbody tr")].map((tr) => [...tr.querySelectorAll("td")].slice(1).map((td) => td.textContent))).toEqual([
      ["FederalReturn names a file", "/r/US_1040_out.txt", "../2024/US_1040_out.txt"],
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

  it("from last year ticks only the lines that carry over, and names each line by its description", () => {
    const onAnswer = vi.fn();
    const { container } = render(<BringValuesDialog question={lastYear} onAnswer={onAnswer} />);
    expect([...container.querySelectorAll("tbody tr")].map((tr) => tr.querySelectorAll("td")[1].textContent)).toEqual([
      "Your_First_Name",
      "L1a Wages, salaries, tips (W-2 box 1): one W-2 per line, the…",
      "D6 Loss carry-over names a file",
    ]);
    expect(screen.getAllByRole<HTMLInputElement>("checkbox").map((box) => box.checked)).toEqual([true, false, true]);
    fireEvent.click(screen.getByText("Bring 2 values"));
    expect(onAnswer).toHaveBeenLastCalledWith(new Set([3, 20]));
  });

  it("changes nothing on Cancel or Escape", () => {
    const onAnswer = vi.fn();
    render(<BringValuesDialog question={question} onAnswer={onAnswer} />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.click(screen.getByText("Cancel"));
    expect(onAnswer.mock.calls).toEqual([[null], [null]]);
  });
});
