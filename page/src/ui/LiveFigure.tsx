// The open form's figure as the working text gives it, beside its title while the text
// differs from the last saved run. It listens to its own store, so a live answer redraws
// only this badge and never the view being typed in. A failed run says why in the
// figure's place, with the way to the field its reason names.

import { useStoreState } from "./useStoreState";
import type { LiveFigureStore, LivePlace } from "../store/liveFigure";

export function LiveFigure({
  store,
  formId,
  shown,
  onGoToField,
}: {
  store: LiveFigureStore;
  formId: string;
  shown: boolean;
  /** Shows the field a failed run's reason names. */
  onGoToField?: (place: LivePlace) => void;
}) {
  const state = useStoreState(store);
  if (!shown || state.formId !== formId) return null;
  if (state.failure !== "") {
    const { place } = state;
    return (
      <span class="live-figure live-figure--failed" role="status">
        Not computed: {state.failure}
        {place && onGoToField && (
          <button type="button" class="live-figure-go" onClick={() => onGoToField(place)}>
            Go to field
          </button>
        )}
      </span>
    );
  }
  if (state.pending) {
    return (
      <span class="live-figure live-figure--pending" role="status">
        Computing…
      </span>
    );
  }
  const { figure } = state;
  if (figure === null) return null;
  return (
    <span class="live-figure" role="status">
      {figure.caption} <strong class="live-figure-amount">{figure.amount}</strong>
      <span class="live-figure-note"> not yet saved{state.change !== "" ? `, ${state.change}` : null}</span>
    </span>
  );
}
