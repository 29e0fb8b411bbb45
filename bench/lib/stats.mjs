// Medians and the other small numbers the rows report. Machines here are shared and noisy,
// so every figure is a median over repeated runs, and every comparison a ratio.

export function quantile(values, q) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const pos = q * (sorted.length - 1);
  const lo = Math.floor(pos);
  const hi = Math.min(lo + 1, sorted.length - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - lo);
}

export const median = (values) => quantile(values, 0.5);

export const mean = (values) => (values.length === 0 ? NaN : values.reduce((sum, v) => sum + v, 0) / values.length);

export function ratio(value, baseline) {
  return baseline > 0 && Number.isFinite(value) ? value / baseline : NaN;
}

/** Milliseconds with a sensible number of digits for the size of the figure. */
export function ms(value) {
  if (!Number.isFinite(value)) return "n/a";
  if (value < 1) return `${value.toFixed(3)} ms`;
  if (value < 100) return `${value.toFixed(2)} ms`;
  return `${value.toFixed(0)} ms`;
}

export function bytes(value) {
  return `${Math.round(value).toLocaleString("en-US")} B`;
}

export function mib(kib) {
  return `${(kib / 1024).toFixed(1)} MiB`;
}

export function times(value) {
  return Number.isFinite(value) ? `${value.toFixed(2)} ×` : "n/a";
}
