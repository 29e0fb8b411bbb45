import { describe, expect, it } from "vitest";
import { CODE_FONTS, resolveFontStack, TEXT_FONTS, type MeasureFamilies } from "./fonts";

const GENERIC: Record<string, number> = { monospace: 600, serif: 540, "sans-serif": 560 };

/** A machine with the given families (name -> sample width): a list draws in its first family it has. */
function machine(installed: Record<string, number>): MeasureFamilies {
  return (families) => {
    for (const family of families.split(",").map((f) => f.trim())) {
      if (family in installed) return installed[family];
      if (family in GENERIC) return GENERIC[family];
    }
    return GENERIC.serif;
  };
}

describe("resolveFontStack", () => {
  it.each([
    ["nothing of the stack", TEXT_FONTS, {}, "sans-serif"],
    ["the first family", TEXT_FONTS, { Inter: 610, '"Segoe UI"': 590 }, "Inter, sans-serif"],
    ["a later family, quoted as in the stack", TEXT_FONTS, { '"Segoe UI"': 590 }, '"Segoe UI", sans-serif'],
    ["a family as wide as one probe is still found by the others", TEXT_FONTS, { "system-ui": 560 }, "system-ui, sans-serif"],
    ["the code stack", CODE_FONTS, { '"Liberation Mono"': 600.5 }, '"Liberation Mono", monospace'],
    ["the code stack on a machine with none of it", CODE_FONTS, {}, "monospace"],
  ])("%s", (_case, stack, installed, expected) => {
    expect(resolveFontStack(stack, machine(installed))).toBe(expected);
  });

  it("keeps the whole stack when the widths cannot be measured", () => {
    expect(resolveFontStack(TEXT_FONTS, () => NaN)).toBe(TEXT_FONTS.join(", "));
    const probesOnly = machine({});
    expect(resolveFontStack(CODE_FONTS, (f) => (f.includes(",") ? NaN : probesOnly(f)))).toBe(CODE_FONTS.join(", "));
  });
});
