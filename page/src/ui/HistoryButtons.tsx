interface Props {
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
}

/** Undo and redo of the working text, beside the view tabs. */
export function HistoryButtons({ canUndo, canRedo, onUndo, onRedo }: Props) {
  return (
    <div class="history-buttons">
      <button type="button" class="button button--secondary" title="Ctrl+Z" disabled={!canUndo} onClick={() => onUndo()}>
        Undo
      </button>
      <button type="button" class="button button--secondary" title="Ctrl+Shift+Z" disabled={!canRedo} onClick={() => onRedo()}>
        Redo
      </button>
    </div>
  );
}
