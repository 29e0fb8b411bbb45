// A form's headline figure: its refund or amount owed as its output prints them,
// and the change between two such figures in words, for the figure that follows
// the user's typing.

import type { FormDefinition } from "./catalogue";
import { groupedAmount, outputRows, resultSummary } from "./results";

export interface HeadlineFigure {
  caption: string;
  /** As printed, with thousands separators. */
  amount: string;
  /** In cents, a refund above zero and an amount owed below it, so that two figures compare. */
  net: number;
}

const toCents = (amount: string): number => Math.round(Number(amount.replace(/,/g, "")) * 100);

/** The refund or amount owed of a form's output; a zero refund gives way to an amount owed. Null when it prints neither. */
export function headlineFigure(form: FormDefinition, outputText: string): HeadlineFigure | null {
  const money = resultSummary(form.resultLines, outputRows(outputText)).filter((tile) => tile.part === "refund" || tile.part === "owed");
  const tile = money.find((t) => toCents(t.amount) !== 0) ?? money[0];
  if (!tile) return null;
  const cents = toCents(tile.amount);
  if (!Number.isFinite(cents)) return null;
  return { caption: tile.caption, amount: tile.amount, net: tile.part === "owed" ? -cents : cents };
}

/** "+200.00 since the last saved run", "−1,050.00 …", "no change …"; "" when there is no earlier figure. */
export function figureChange(before: HeadlineFigure | null, now: HeadlineFigure): string {
  if (before === null) return "";
  const delta = now.net - before.net;
  if (delta === 0) return "no change since the last saved run";
  const amount = groupedAmount((Math.abs(delta) / 100).toFixed(2)) ?? (Math.abs(delta) / 100).toFixed(2);
  return `${delta > 0 ? "+" : "−"}${amount} since the last saved run`;
}
