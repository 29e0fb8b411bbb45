// A grid's own undo history, kept beside the value it is about (the trades grid's sheet, the
// records grid's table): each edit one step, except typing on in the same cell.

export interface GridHistory<T> {
  past: T[];
  future: T[];
  /** The cell the last edit typed in, so that typing on in it is one undo step. */
  lastCell: string | null;
}

type With<K extends string, T> = { [key in K]: T } & GridHistory<T>;

/** `state` with `next` in `key`'s place as one step; `cell` names the cell typed in, if any. */
export function recordEdit<K extends string, T, S extends With<K, T>>(state: S, key: K, next: T, cell: string | null = null): S {
  const typingOn = cell !== null && cell === state.lastCell;
  return { ...state, [key]: next, past: typingOn ? state.past : [...state.past, state[key]], future: [], lastCell: cell };
}

export function undoEdit<K extends string, T, S extends With<K, T>>(state: S, key: K): S {
  if (state.past.length === 0) return state;
  return { ...state, [key]: state.past[state.past.length - 1], past: state.past.slice(0, -1), future: [state[key], ...state.future], lastCell: null };
}

export function redoEdit<K extends string, T, S extends With<K, T>>(state: S, key: K): S {
  const [next, ...future] = state.future;
  if (next === undefined) return state;
  return { ...state, [key]: next, past: [...state.past, state[key]], future, lastCell: null };
}
