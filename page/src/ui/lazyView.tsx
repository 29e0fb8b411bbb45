// Views that the start does not need come in scripts of their own, fetched the first
// time they are shown; once in, a view draws at once whenever it is shown again.

import type { ComponentType, JSX } from "preact";
import { useEffect, useState } from "preact/hooks";

/**
 * A component that draws the view `load` brings once it is in, nothing while it
 * comes, and a plain sentence when it cannot be had (the next showing asks again).
 */
export type LazyView<P extends object> = ((props: P) => JSX.Element | null) & {
  /** Fetches the view ahead of its first showing, so that it draws at once then; a failure waits for that showing. */
  preload(): void;
};

export function lazyView<P extends object>(what: string, load: () => Promise<ComponentType<P>>): LazyView<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const fetchView = () =>
    (loading ??= load().then(
      (view) => (loaded = view),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  function LazyView(props: P) {
    const [view, setView] = useState<ComponentType<P> | null>(() => loaded);
    const [failure, setFailure] = useState("");
    useEffect(() => {
      if (view !== null) return;
      let live = true;
      fetchView().then(
        (got) => live && setView(() => got),
        () => live && setFailure(`The ${what} could not be loaded; it is tried again the next time it is shown.`),
      );
      return () => {
        live = false;
      };
    }, [view]);
    if (view !== null) {
      const View = view;
      return <View {...props} />;
    }
    return failure === "" ? null : <p class="empty-state">{failure}</p>;
  }
  return Object.assign(LazyView, { preload: () => void fetchView().catch(() => {}) });
}
