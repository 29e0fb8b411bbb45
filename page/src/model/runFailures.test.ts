import { describe, expect, it } from "vitest";
import { parseRunFailures, serializeRunFailures } from "./runFailures";

describe("the kept run failures", () => {
  it.each([
    [null],
    [""],
    ["not json"],
    ['{"/r/a.txt": 3}'],
    ['["/r/a.txt"]'],
  ])("read %j as none", (stored) => {
    expect(parseRunFailures(stored)).toEqual(new Map());
  });

  it("keep the newest 200 when there are more", () => {
    const failures = new Map(Array.from({ length: 205 }, (_, i) => [`/r/${i}.txt`, `reason ${i}`]));
    const back = parseRunFailures(serializeRunFailures(failures));
    expect(back.size).toBe(200);
    expect([...back][0]).toEqual(["/r/5.txt", "reason 5"]);
    expect(back.get("/r/204.txt")).toBe("reason 204");
  });
});
