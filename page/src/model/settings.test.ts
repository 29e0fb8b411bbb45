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
    expect([...parseWizardAnswers(stored)]).toEqual([]);
  });

  it.each([
    ["unknown ids and a __proto__ member", '{"zeta":"kept","lifeEvents":[],"reviewedForAccuracy":false,"documentsReady":["W-2"],"__proto__":"x"}',
      ["zeta", "lifeEvents", "reviewedForAccuracy", "documentsReady", "__proto__"]],
    // A plain object would put "7" and "0" first.
    ["ids that look like whole numbers", '{"zeta":"a","7":["b"],"taxYear":"2025","0":true}', ["zeta", "7", "taxYear", "0"]],
    ["escapes, brackets and commas inside texts, and spacing", '{ "a\\"b" : ["{\\"c\\":1}", "]"] , "9" : "," , "\\u0031" : "" }', ['a"b', "9", "1"]],
  ])("keeps every well-formed member in stored order: %s", (_, stored, names) => {
    const answers = parseWizardAnswers(stored);
    expect([...answers.keys()]).toEqual(names);
    expect(answers).toEqual(new Map(Object.entries(JSON.parse(stored) as object)));
    // Written back unchanged when it was written compactly.
    if (!stored.includes(" ")) expect(serializeWizardAnswers(answers)).toBe(stored);
  });

  it("keeps a repeated member where it first appears, with its last value", () => {
    expect([...parseWizardAnswers('{"a":"1","b":"2","a":"3"}')]).toEqual([["a", "3"], ["b", "2"]]);
  });

  it("writes members in the order they were first set", () => {
    const answers = parseWizardAnswers('{"taxYear":"2025","12":["Retired"]}');
    const next = new Map(answers).set("taxYear", "").set("hasTin", "Yes").set("3", true);
    expect(serializeWizardAnswers(next)).toBe('{"taxYear":"","12":["Retired"],"hasTin":"Yes","3":true}');
  });

  it("does not share lists with the stored record it read", () => {
    const answers = parseWizardAnswers('{"lifeEvents":["Retired"]}');
    (answers.get("lifeEvents") as string[]).push("Moved states");
    expect(parseWizardAnswers('{"lifeEvents":["Retired"]}')).toEqual(new Map([["lifeEvents", ["Retired"]]]));
  });
});
