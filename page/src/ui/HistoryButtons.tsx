import { Redo2, Undo2 } from "lucide-preact";

interface Props {
  canUndo: boolean;
  canRedo: boolean;
  /** A command is outstanding: its answer may replace the text the history is about. */
  busy?: boolean;
  onUndo: () => void;
  onRedo: () => void;
}

/** Undo and redo of the working text, beside the view tabs; icons, so that the tabs fit a 960 px window. */
export function HistoryButtons({ canUndo, canRedo, busy = false, onUndo, onRedo }: Props) {
  return (
    <div class="history-buttons">
      <button type="button" class="icon-button" aria-label="Undo" title="Undo (Ctrl+Z)" disabled={busy || !canUndo} onClick={() => onUndo()}>
        <Undo2 size={17} aria-hidden="true" />
      </button>
      <button
        type="button"
        class="icon-button"
        aria-label="Redo"
        title="Redo (Ctrl+Shift+Z)"
        disabled={busy || !canRedo}
        onClick={() => onRedo()}
      >
        <Redo2 size={17} aria-hidden="true" />
      </button>
    </div>
  );
}
