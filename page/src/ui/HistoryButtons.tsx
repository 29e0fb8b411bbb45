import { Redo2, Undo2 } from "lucide-preact";

interface Props {
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
}

/** Undo and redo of the working text, beside the view tabs; icons, so that the tabs fit a 960 px window. */
export function HistoryButtons({ canUndo, canRedo, onUndo, onRedo }: Props) {
  return (
    <div class="history-buttons">
      <button type="button" class="icon-button" aria-label="Undo" title="Undo (Ctrl+Z)" disabled={!canUndo} onClick={() => onUndo()}>
        <Undo2 size={17} aria-hidden="true" />
      </button>
      <button
        type="button"
        class="icon-button"
        aria-label="Redo"
        title="Redo (Ctrl+Shift+Z)"
        disabled={!canRedo}
        onClick={() => onRedo()}
      >
        <Redo2 size={17} aria-hidden="true" />
      </button>
    </div>
  );
}
