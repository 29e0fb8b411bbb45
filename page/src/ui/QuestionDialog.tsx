import { useEffect, useRef } from "preact/hooks";
import type { Question } from "./editorStore";

interface Props {
  question: Question;
  onAnswer: (yes: boolean) => void;
}

/**
 * A question the page waits on, over the window: the confirming button has the
 * focus, Tab stays between the two buttons, Escape cancels.
 */
export function QuestionDialog({ question, onAnswer }: Props) {
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => {
    dialog.current?.querySelector("button")?.focus();
  }, [question]);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      onAnswer(false);
    } else if (event.key === "Tab") {
      const buttons = [...dialog.current!.querySelectorAll("button")];
      const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
      event.preventDefault();
      buttons[(at + (event.shiftKey ? buttons.length - 1 : 1)) % buttons.length].focus();
    }
  };
  return (
    <div class="question-backdrop">
      <div
        ref={dialog}
        class="question-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="question-text"
        onKeyDown={onKeyDown}
      >
        <p id="question-text">{question.text}</p>
        <div class="question-dialog__buttons">
          <button type="button" class="button button--primary" onClick={() => onAnswer(true)}>
            {question.confirm}
          </button>
          <button type="button" class="button button--secondary" onClick={() => onAnswer(false)}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}
