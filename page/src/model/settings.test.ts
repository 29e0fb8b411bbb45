import { describe, expect, it } from "vitest";
import {
  parsePreferences,
  parseWizardAnswers,
  serializePreferences,
  serializeWizardAnswers,
} from "./settings";

describe("stored preferences", () => {
  it.each([
    ["nothing stored", null],
    ["the empty text", ""],
    ["text that is not JSON", "{otsRoot:'x'}"],
    ["a list", "[]"],
    ["null", "null"],
    ["a text", '"/opt/ots"'],
    ["a number", "3"],
    ["a flag", "true"],
    ["a null member", '{"otsRoot":null}'],
    ["a number member", '{"otsRoot":"/opt/ots","savePath":5}'],
    ["a flag member", '{"selectedFormId":true}'],
    ["a list member", '{"loadPath":[]}'],
    ["an object member", '{"loadPath":{}}'],
    [
      "a fifth member beside four good ones",
      '{"otsRoot":"/opt/ots","selectedFormId":"ma-1","savePath":"a","loadPath":"b","theme":"dark"}',
    ],
  ])("%s gives the empty record", (_, stored) => {
    expect(parsePreferences(stored)).toEqual({});
  });

  it.each([
    ["{}", {}],
    ['{"selectedFormId":"ma-1"}', { selectedFormId: "ma-1" }],
    [
      '{"loadPath":"","otsRoot":"__bundled__","savePath":"/home/a/out.txt","selectedFormId":"nope"}',
      { loadPath: "", otsRoot: "__bundled__", savePath: "/home/a/out.txt", selectedFormId: "nope" },
    ],
  ])("%s is taken as stored", (stored, record) => {
    expect(parsePreferences(stored)).toEqual(record);
  });

  it("writes all four members in a fixed order as compact JSON", () => {
    const text = serializePreferences({ loadPath: "", savePath: "/tmp/a b.txt", selectedFormId: "ca-540", otsRoot: "" });
    expect(text).toBe('{"otsRoot":"","selectedFormId":"ca-540","savePath":"/tmp/a b.txt","loadPath":""}');
  });
});

describe("stored wizard answers", () => {
  it.each([
    ["nothing stored", null],
    ["the empty text", ""],
    ["text that is not JSON", '{"taxYear":'],
    ["a list", "[]"],
    ["null", "null"],
    ["a text", '"2025"'],
    ["a number member", '{"taxYear":"2025","dependentCount":2}'],
    ["a null member", '{"taxYear":null}'],
    ["an object member", '{"taxYear":{}}'],
    ["a list holding a number", '{"lifeEvents":["Retired",1]}'],
    ["a list holding null", '{"lifeEvents":[null]}'],
    ["a list holding a list", '{"lifeEvents":[[]]}'],
  ])("%s gives the empty map", (_, stored) => {
    expect(parseWizardAnswers(stored)).toEqual({});
  });

  it("keeps every well-formed member, unknown ids included, in stored order", () => {
    const stored = '{"zeta":"kept","lifeEvents":[],"reviewedForAccuracy":false,"documentsReady":["W-2"],"__proto__":"x"}';
    const answers = parseWizardAnswers(stored);
    expect(Object.keys(answers)).toEqual(["zeta", "lifeEvents", "reviewedForAccuracy", "documentsReady", "__proto__"]);
    expect(Object.getPrototypeOf(answers)).toBe(Object.prototype);
    expect(serializeWizardAnswers(answers)).toBe(stored);
  });

  it("writes members in the order they were first set", () => {
    const answers = parseWizardAnswers('{"taxYear":"2025","lifeEvents":["Retired"]}');
    const next = { ...answers, taxYear: "", hasTin: "Yes" };
    expect(serializeWizardAnswers(next)).toBe('{"taxYear":"","lifeEvents":["Retired"],"hasTin":"Yes"}');
  });

  it("does not share lists with the stored record it read", () => {
    const answers = parseWizardAnswers('{"lifeEvents":["Retired"]}');
    (answers.lifeEvents as string[]).push("Moved states");
    expect(parseWizardAnswers('{"lifeEvents":["Retired"]}')).toEqual({ lifeEvents: ["Retired"] });
  });
});
