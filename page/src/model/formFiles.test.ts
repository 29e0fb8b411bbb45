import { describe, expect, it } from "vitest";
import { parseFormFiles, rememberFile, serializeFormFiles } from "./formFiles";

describe("each form's file record", () => {
  it.each([
    [null],
    [""],
    ["not json"],
    ["[]"],
    ["null"],
    ['"us-1040"'],
    ['{"us-1040":5}'],
    ['{"us-1040":"/a.txt","ca-540":null}'],
    ['{"us-1040":["/a.txt"]}'],
  ])("reads %j as empty", (stored) => {
    expect(parseFormFiles(stored)).toEqual(new Map());
  });

  it("reads paths as stored, unknown forms included, and writes them back in the same order", () => {
    const stored = '{"ca-540":"~/returns/ca.txt","us-1040":"/home/u/my1040.txt","gone":" x "}';
    const files = parseFormFiles(stored);
    expect([...files]).toEqual([["ca-540", "~/returns/ca.txt"], ["us-1040", "/home/u/my1040.txt"], ["gone", " x "]]);
    expect(serializeFormFiles(files)).toBe(stored);
  });

  it("remembers a new file without touching the old record, and a form keeps its place", () => {
    const files = parseFormFiles('{"a":"1","b":"2"}');
    const changed = rememberFile(files, "a", "3");
    expect(serializeFormFiles(changed)).toBe('{"a":"3","b":"2"}');
    expect(serializeFormFiles(files)).toBe('{"a":"1","b":"2"}');
    expect(rememberFile(changed, "a", "3")).toBe(changed);
    expect(serializeFormFiles(rememberFile(changed, "c", "4"))).toBe('{"a":"3","b":"2","c":"4"}');
  });
});
