import { describe, expect, it } from "vitest";
import { namesSpreadsheet, spreadsheetPath, suggestedName } from "./paths";

describe("where a named spreadsheet lies", () => {
  it.each([
    ["trades.csv", "/home/ada/taxes/fed.txt", { ok: true, path: "/home/ada/taxes/trades.csv" }],
    ["sub/trades.csv", "/fed.txt", { ok: true, path: "/sub/trades.csv" }],
    [" /data/t.tsv ", "", { ok: true, path: "/data/t.tsv" }],
  ])("%j beside %j", (name, returnPath, place) => expect(spreadsheetPath(name, returnPath)).toEqual(place));

  it("asks for the return to be saved before a relative name can be found", () => {
    expect(spreadsheetPath("trades.csv", "")).toMatchObject({ ok: false, reason: /Save the return first/ });
  });

  it("knows the spreadsheet lines and names a new file after the return and the boxes", () => {
    expect(namesSpreadsheet({ key: "f8949_spreadsheet-A/D:", kind: "text" })).toBe(true);
    expect(namesSpreadsheet({ key: "SchD_Trades", kind: "records" })).toBe(false);
    expect(suggestedName("/home/ada/fed_2025.txt", "f8949_spreadsheet-A/D:")).toBe("fed_2025_trades_AD.csv");
  });
});
