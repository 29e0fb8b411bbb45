import { describe, expect, it } from "vitest";
import { formCatalogue } from "../model/catalogue";
import { initialEditorState, type EditorState, type ResultRun } from "./editorState";
import { textSaved } from "./file";
import { formsNotInCopy, missingFormsFound, resolvedRoot } from "./folder";
import { pdfFilled } from "./pdf";
import { runFinished } from "./runs";

// The concerns' transitions on their own: state in, changes out, no host.

const solved = { statusCode: 0, stdout: "ok\n", stderr: "", outputPath: "/r/a_out.txt", outputText: "Tax 0\n" };
const state = (changes: Partial<EditorState> = {}): EditorState => ({ ...initialEditorState({}, new Map()), ...changes });

describe("a run's answer", () => {
  const ran = { formId: "us-1040", input: "L1 5\n", filePath: "/r/a.txt", stamp: "s2", sameText: true, standIn: false };
  const before = { ...solved, outputText: "Tax 1\n" };

  it.each([
    ["a completed run on the return's file", solved, ran, { before, banner: { notice: "Solver completed." }, saved: { savedText: "L1 5\n", fileStamp: "s2" } }],
    ["a failed run, compared with nothing", { ...solved, statusCode: 2, stderr: "bad line" }, ran, { before: null, banner: { error: expect.stringContaining("2") }, saved: { savedText: "L1 5\n", fileStamp: "s2" } }],
    ["a run whose text was replaced meanwhile", solved, { ...ran, sameText: false }, { before, banner: { notice: "Solver completed." }, saved: {} }],
    ["a scratch run", solved, { ...ran, filePath: "" }, { before, banner: { notice: "Solver completed." }, saved: {} }],
  ])("%s", (_name, answer, finished, want) => {
    const changes = runFinished(state({ outputFiles: { folder: "/r", names: [], failure: "" } }), finished, answer, before);
    expect(changes).toMatchObject({ result: answer, resultRun: { formId: "us-1040", input: "L1 5\n", before: want.before, pdfPath: null }, outputFiles: null, ...want.banner });
    expect("savedText" in changes ? { savedText: changes.savedText, fileStamp: changes.fileStamp } : {}).toEqual(want.saved);
  });
});

describe("a save's answer", () => {
  const saved = { formId: "us-1040", path: "/r/b.txt", content: "L1 5\n", shownPath: "/r/b.txt", stamp: "s9" };

  it.each([
    [true, { savedText: "L1 5\n", filePath: "/r/b.txt", savePath: "/r/b.txt", loadPath: "/r/b.txt", fileStamp: "s9" }],
    // Another text was loaded while the save ran: only the form's file and the notice change.
    [false, {}],
  ])("with the saved text still open: %s", (stillOpen, held) => {
    const changes = textSaved(state({ filePath: "/r/a.txt" }), saved, stillOpen);
    expect(changes).toEqual({ formFiles: new Map([["us-1040", "/r/b.txt"]]), notice: "Saved /r/b.txt.", ...held });
  });
});

describe("the folder", () => {
  const facts = { path: "/opt/ots", hasTemplates: true, hasBin: true, formsReady: 22 };

  it.each([
    ["the checked folder's path", { otsRoot: "__bundled__", folderCheck: { otsRoot: "__bundled__", facts, failure: "" } }, "/opt/ots"],
    ["the typed folder, trimmed, when the check was of another", { otsRoot: " /b/ ", folderCheck: { otsRoot: "/a", facts, failure: "" } }, "/b/"],
    ["nothing for the shipped copy before its check", { otsRoot: "__bundled__", folderCheck: null }, ""],
    ["the typed folder while its check failed", { otsRoot: "/c", folderCheck: { otsRoot: "/c", facts: null, failure: "no" } }, "/c"],
  ])("resolves to %s", (_name, given, path) => {
    expect(resolvedRoot(given)).toBe(path);
  });

  it("names the forms not ready only on the check they belong to", () => {
    const check = { otsRoot: "/a", facts, failure: "" };
    const counts = formCatalogue.map((form) => (form.id === "ma-1" ? 0 : 1));
    expect(missingFormsFound(check, "/a", formCatalogue, counts)).toEqual({
      folderCheck: { ...check, missingForms: ["Massachusetts Form 1"], missingFormIds: ["ma-1"] },
    });
    expect(missingFormsFound(check, "/b", formCatalogue, counts)).toBeNull();
    expect(missingFormsFound(null, "/a", formCatalogue, counts)).toBeNull();
  });

  it.each([
    ["the forms the check of the folder in the field named", "/a", { otsRoot: "/a", facts, failure: "", missingFormIds: ["az-140", "mi-1040"] }, ["az-140", "mi-1040"]],
    ["none while the forms are not yet named", "/a", { otsRoot: "/a", facts, failure: "" }, []],
    ["none from the check of another folder", "/b", { otsRoot: "/a", facts, failure: "", missingFormIds: ["az-140"] }, []],
    ["none while the check runs", "/a", { otsRoot: "/a", facts: null, failure: "", missingFormIds: ["az-140"] }, []],
    ["none before any check", "/a", null, []],
  ])("a form not in the copy: %s", (_name, otsRoot, folderCheck, ids) => {
    expect([...formsNotInCopy({ otsRoot, folderCheck })]).toEqual(ids);
  });
});

describe("a filled PDF", () => {
  const run: ResultRun = { formId: "us-1040", input: "x", before: null, pdfPath: null };

  it.each([
    ["goes with the run it was filled from", run, { resultRun: { ...run, pdfPath: "/r/a.pdf" } }],
    ["is dropped once another run is shown", { ...run }, {}],
  ])("%s", (_name, shown, changes) => {
    expect(pdfFilled({ resultRun: shown }, run, "/r/a.pdf")).toEqual(changes);
  });
});
