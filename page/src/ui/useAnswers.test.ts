import { describe, expect, it } from "vitest";
import { EditorStore, initialEditorState } from "../store/editorStore";
import { fakeHost } from "../testing/fakeHost";

const TEXT = "Title: US 1040\nYour_First_Name:\nYour_Last_Name:\nStatus    { Single, Married/Joint }\nL1 ;\n";
const ANSWERS = new Map([
  ["filingStatus", "Married filing jointly"],
  ["taxpayerName", "Jane Public"],
]);

function setUp(text = TEXT) {
  const host = fakeHost();
  const store = new EditorStore(host.client, { ...initialEditorState({}, ANSWERS), templateText: text, savedText: text });
  return { host, store, state: () => store.getState() };
}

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
