// Code the first frame does not need comes in a script of its own, fetched the first time
// it is asked for. A fetch that fails is asked again the next time, never kept as a failure.

export interface OnFirstUse<M> {
  /** The module once in; null before. */
  loaded(): M | null;
  /** The module, fetched on the first call; a failed fetch is tried again on the next. */
  load(): Promise<M>;
}

export function onFirstUse<M>(fetch: () => Promise<M>): OnFirstUse<M> {
  let module: M | null = null;
  let loading: Promise<M> | null = null;
  return {
    loaded: () => module,
    load: () =>
      (loading ??= fetch().then(
        (got) => (module = got),
        (failure: unknown) => {
          loading = null;
          throw failure;
        },
      )),
  };
}

/** The banner's words when the code for an action could not be fetched. */
export const notLoadedText = (what: string): string =>
  `The ${what} could not be loaded; it is tried again the next time you ask for it.`;
