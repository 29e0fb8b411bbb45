import { describe, expect, it } from "vitest";
import { editorStoreOn } from "../testing/editorStore";

const TEXT = "Title: US 1040\nYour_First_Name:\nYour_Last_Name:\nStatus    { Single, Married/Joint }\nL1 ;\n";
const ANSWERS = new Map([
  ["filingStatus", "Married filing jointly"],
  ["taxpayerName", "Jane Public"],
]);

const setUp = (text = TEXT) => editorStoreOn({ templateText: text, answers: ANSWERS });

describe("Use my answers", () => {
  it("shows each change first, writes them all at once, and one undo takes them all back", async () => {
    const { store, state } = setUp();
    const asked = store.useAnswers();
    expect(state().question).toEqual({
      kind: "useAnswers",
      lines: ["Your_First_Name: (empty) → Jane", "Your_Last_Name: (empty) → Public", "Status: (empty) → Married/Joint"],
    });
    expect(state().templateText).toBe(TEXT);
    store.answer("fill");
    await asked;
    expect(state().templateText).toBe(
      "Title: US 1040\nYour_First_Name:\tJane\nYour_Last_Name:\tPublic\nStatus    Married/Joint { Single, Married/Joint }\nL1 ;\n",
    );
    expect(state().notice).toBe("Wrote your answers into 3 lines of the return.");
    store.undo();
    expect(state().templateText).toBe(TEXT);
  });

  it("writes wages, withholding and dependants into the US 1040's lists and lines, below one another, as one step", async () => {
    const text = [
      "Title: US 1040",
      "Dependent1_First_Name:",
      "Dependent1_Relationship:",
      "L1a    { Wages, salaries, tips (W-2 box 1) }",
      "       ;",
      "L25a    { Federal income tax withheld on Forms W-2 (box 2) }",
      "       ;",
      "",
    ].join("\n");
    const answers = new Map([
      ["estimatedWages", "68,500"],
      ["estimatedWithholding", "7200"],
      ["dependentNotes", "Sam Public, son"],
    ]);
    const { store, state } = editorStoreOn({ templateText: text, answers, selectedFormId: "us-1040" });
    const asked = store.useAnswers();
    expect(state().question).toEqual({
      kind: "useAnswers",
      lines: [
        "Dependent1_First_Name: (empty) → Sam",
        "Dependent1_Relationship: (empty) → son",
        "L1a Wages, salaries, tips (W-2 box 1): (empty) → 68500",
        "L25a Federal income tax withheld on Forms W-2 (box 2): (empty) → 7200",
      ],
    });
    store.answer("fill");
    await asked;
    expect(state().templateText).toBe(
      [
        "Title: US 1040",
        "Dependent1_First_Name:\tSam",
        "Dependent1_Relationship:\tson",
        "L1a    { Wages, salaries, tips (W-2 box 1) }",
        "       68500",
        "       ;",
        "L25a    { Federal income tax withheld on Forms W-2 (box 2) }",
        "       7200",
        "       ;",
        "",
      ].join("\n"),
    );
    expect(state().notice).toBe("Wrote your answers into 4 lines of the return.");
    store.undo();
    expect([state().templateText, store.canUndo()]).toEqual([text, false]);
  });

  it("writes nothing when the question is cancelled", async () => {
    const { store, state } = setUp();
    const asked = store.useAnswers();
    store.answer("cancel");
    await asked;
    expect([state().templateText, store.canUndo()]).toEqual([TEXT, false]);
  });

  it("says so, and asks nothing, when the form has no lines for the answers", async () => {
    const { store, state } = setUp("Title: F\nL1 ;\n");
    await store.useAnswers();
    expect([state().question, state().notice]).toEqual([
      null,
      "Nothing to write: US 1040 already holds these answers or has no lines for them (a name needs a first and a last name).",
    ]);
  });
});
