import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import type { LiveFigureState, LiveFigureStore } from "../store/liveFigure";
import { LiveFigure } from "./LiveFigure";

afterEach(cleanup);

const refund = { caption: "Refund", amount: "3,000.00", net: 300000 };
const state = (changes: Partial<LiveFigureState>): LiveFigureState => ({
  text: "t",
  formId: "us-1040",
  figure: refund,
  change: "",
  failure: "",
  place: null,
  pending: false,
  ...changes,
});
const storeOf = (s: LiveFigureState) => ({ getState: () => s, subscribe: () => () => {} }) as unknown as LiveFigureStore;

describe("the live figure beside the title", () => {
  it.each([
    ["a figure with its change", state({ change: "−2,000.00 since the last saved run" }), true, "us-1040", "Refund 3,000.00 not yet saved, −2,000.00 since the last saved run"],
    ["a failed run says why in the figure's place", state({ figure: null, failure: "Bad float 'x', reading L1a" }), true, "us-1040", "Not computed: Bad float 'x', reading L1a"],
    ["a text typed since the last answer", state({ text: null, figure: null, pending: true }), true, "us-1040", "Computing…"],
    ["nothing while the text is as last run", state({}), false, "us-1040", null],
    ["nothing for another form's figure", state({}), true, "ca-540", null],
    ["nothing when the output prints no figure", state({ figure: null }), true, "us-1040", null],
  ])("%s", (_, s, shown, formId, text) => {
    const { container } = render(<LiveFigure store={storeOf(s)} formId={formId} shown={shown} />);
    expect(container.querySelector(".live-figure")?.textContent ?? null).toBe(text);
  });

  it("leads to the field a failed run names", () => {
    const went: unknown[] = [];
    const s = state({ figure: null, failure: "Bad float 'x', reading L1a", place: { fieldId: "1:L1a", entry: 0 } });
    const { getByRole } = render(<LiveFigure store={storeOf(s)} formId="us-1040" shown onGoToField={(place) => went.push(place)} />);
    fireEvent.click(getByRole("button", { name: "Go to field" }));
    expect(went).toEqual([{ fieldId: "1:L1a", entry: 0 }]);
  });
});
