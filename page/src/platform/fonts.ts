// The page's two font stacks, each resolved once at start to the first family this machine
// has. The web engine looks up every family ahead of the first one it has again for each size
// and weight the page shows, and those look-ups are a large part of the first frame; resolved,
// each size and weight costs one. The page looks the same: it is the family the stack picks.

export const TEXT_FONTS = ["Inter", "ui-sans-serif", "system-ui", "-apple-system", "BlinkMacSystemFont", '"Segoe UI"', "sans-serif"];
export const CODE_FONTS = ["SFMono-Regular", "Consolas", '"Liberation Mono"', "monospace"];

/** Width of a sample text drawn in `families` (a CSS family list); NaN when it cannot be measured. */
export type MeasureFamilies = (families: string) => number;

// A family the machine lacks falls back to the probe: the same width as the probe alone.
// One probe can share a family's widths by chance; three of different shapes cannot.
const PROBES = ["monospace", "serif", "sans-serif"];

/**
 * The first family of `stack` (its last entry a generic family) that `measure` finds on the
 * machine, followed by the generic family; the stack itself when nothing can be measured.
 */
export function resolveFontStack(stack: readonly string[], measure: MeasureFamilies): string {
  const generic = stack[stack.length - 1];
  const alone = PROBES.map((probe) => measure(probe));
  if (alone.some((width) => !Number.isFinite(width))) return stack.join(", ");
  for (const family of stack.slice(0, -1)) {
    const widths = PROBES.map((probe) => measure(`${family}, ${probe}`));
    if (widths.some((width) => !Number.isFinite(width))) return stack.join(", ");
    if (widths.some((width, i) => width !== alone[i])) return `${family}, ${generic}`;
  }
  return generic;
}

/** Sets --text-font and --code-font on the document; before the first draw, so it is drawn once. */
export function applyFontStacks(document: Document): void {
  const context = document.createElement("canvas").getContext("2d");
  if (!context) return;
  const sample = "mmmmmmmmmmlli1WQ@#";
  const measure: MeasureFamilies = (families) => {
    context.font = `72px ${families}`;
    return context.measureText(sample).width;
  };
  const root = document.documentElement.style;
  root.setProperty("--text-font", resolveFontStack(TEXT_FONTS, measure));
  root.setProperty("--code-font", resolveFontStack(CODE_FONTS, measure));
}
