// The open form's figure as the working text gives it, beside its title while the text
// differs from the last saved run. It listens to its own store, so a live answer redraws
// only this badge and never the view being typed in.

import { useStoreState } from "./useStoreState";
import type { LiveFigureStore } from "../store/liveFigure";

export function LiveFigure({ store, formId, shown }: { store: LiveFigureStore; formId: string; shown: boolean }) {
  const state = useStoreState(store);
  if (!shown || state.formId !== formId || (state.figure === null && state.failure === "")) return null;
  const failed = state.failure !== "";
  const { figure } = state;
  return (
    <span
      class={failed ? "live-figure live-figure--failed" : "live-figure"}
      role="status"
      title={failed ? state.failure : undefined}
      aria-description={failed ? state.failure : undefined}
    >
      {figure ? (
        <>
          {figure.caption} <strong class="live-figure-amount">{figure.amount}</strong>
        </>
      ) : (
        "No figure"
      )}
      <span class="live-figure-note"> not yet saved{figure && state.change !== "" && !failed ? `, ${state.change}` : null}</span>
    </span>
  );
}
