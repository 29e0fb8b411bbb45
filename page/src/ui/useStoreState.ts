import { useLayoutEffect, useState } from "preact/hooks";

/** A store's state, drawn again on each change. */
export function useStoreState<T>(store: { getState(): T; subscribe(listener: () => void): () => void }): T {
  const [state, setState] = useState(store.getState);
  useLayoutEffect(() => {
    const unsubscribe = store.subscribe(() => setState(store.getState()));
    // Picks up anything that changed between the first draw and the subscription.
    setState(store.getState());
    return unsubscribe;
  }, [store]);
  return state;
}
