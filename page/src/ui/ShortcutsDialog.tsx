import { useEffect, useRef } from "preact/hooks";
import { SHORTCUT_KEYS, SHORTCUT_LIST } from "./shortcuts";

interface Props {
  onClose: () => void;
}

/** The "Keyboard shortcuts" list (F1 or Ctrl+?). Escape or its one button closes it; the focus then goes back. */
export function ShortcutsDialog({ onClose }: Props) {
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    close.current!.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" && event.key !== "Tab") return;
      // The one button keeps the focus; nothing behind the list is reached.
      event.preventDefault();
      event.stopPropagation();
      if (event.key === "Escape") onClose();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (event.target !== close.current) close.current?.focus();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn);
      returnTo?.focus();
    };
  }, [onClose]);

  return (
    <div class="dialog-backdrop">
      <div class="dialog shortcuts-dialog" role="dialog" aria-modal="true" aria-labelledby="shortcuts-title">
        <p id="shortcuts-title">Keyboard shortcuts</p>
        <table>
          <tbody>
            {SHORTCUT_LIST.map(([shortcut, what]) => (
              <tr key={shortcut}>
                <td>{what}</td>
                <td>
                  <kbd>{SHORTCUT_KEYS[shortcut]}</kbd>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <div class="dialog-actions">
          <button ref={close} type="button" class="button button--primary" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </div>
  );
}
