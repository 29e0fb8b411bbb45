import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/preact";
import type { LiveFigureState, LiveFigureStore } from "../store/liveFigure";
import { LiveFigure } from "./LiveFigure";

afterEach(cleanup);

const refund = { caption: "Refund", amount: "3,000.00", net: 300000 };
const state = (changes: Partial<LiveFigureState>): LiveFigureState => ({ text: "t", formId: "us-1040", figure: refund, change: "", failure: "", ...changes });
const storeOf = (s: LiveFigureState) => ({ getState: () => s, subscribe: () => () => {} }) as unknown as LiveFigureStore;

describe("the live figure beside the title", () => {
  it.each([
    ["a figure with its change", state({ change: "−2,000.00 since the last saved run" }), true, "us-1040", "Refund 3,000.00 not yet saved, −2,000.00 since the last saved run", ""],
    ["a failed run greys the last figure, the reason on hover", state({ change: "+1.00 since the last saved run", failure: "Bad float 'x', reading L1a" }), true, "us-1040", "Refund 3,000.00 not yet saved", "Bad float 'x', reading L1a"],
    ["a failed first run", state({ figure: null, failure: "No solver" }), true, "us-1040", "No figure not yet saved", "No solver"],
    ["nothing while the text is as last run", state({}), false, "us-1040", null, ""],
    ["nothing for another form's figure", state({}), true, "ca-540", null, ""],
    ["nothing when the output prints no figure", state({ figure: null }), true, "us-1040", null, ""],
  ])("%s", (_, s, shown, formId, text, reason) => {
    const { container } = render(<LiveFigure store={storeOf(s)} formId={formId} shown={shown} />);
    const badge = container.querySelector(".live-figure");
    expect(badge?.textContent ?? null).toBe(text);
    if (badge) expect([badge.classList.contains("live-figure--failed"), badge.getAttribute("title") ?? ""]).toEqual([reason !== "", reason]);
  });
});
