import { useEffect, useRef } from "preact/hooks";
import { QUESTION_TEXTS, questionChoices, questionDetails, questionText, type Choice, type Question } from "./questions";

interface Props {
  question: Question;
  onAnswer: (choice: Choice) => void;
}

/**
 * A modal question inside the page. The focus stays on its buttons (Tab and
 * Shift+Tab go round them), Escape answers "cancel", and when it closes the focus
 * goes back where it was.
 */
export function ConfirmDialog({ question, onAnswer }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const { focus } = QUESTION_TEXTS[question.kind];
  const choices = questionChoices(question);
  const text = questionText(question);
  const details = questionDetails(question);

  useEffect(() => {
    const dialog = box.current!;
    const returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const buttons = () => [...dialog.querySelectorAll("button")];
    const focusFirst = () => dialog.querySelector<HTMLButtonElement>(`[data-choice="${focus}"]`)?.focus();
    focusFirst();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        onAnswer("cancel");
      } else if (event.key === "Tab") {
        event.preventDefault();
        const all = buttons();
        const at = all.indexOf(document.activeElement as HTMLButtonElement);
        const next = at < 0 ? 0 : (at + (event.shiftKey ? all.length - 1 : 1)) % all.length;
        all[next].focus();
      }
    };
    // A click beside the dialog must not leave the focus on the page behind it.
    const onFocusIn = (event: FocusEvent) => {
      if (!dialog.contains(event.target as Node)) focusFirst();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn);
      returnTo?.focus();
    };
  }, [question, focus, onAnswer]);

  return (
    <div class="dialog-backdrop">
      <div
        ref={box}
        class="dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="dialog-text"
        aria-describedby={details.length > 0 ? "dialog-details" : undefined}
      >
        <p id="dialog-text">{text}</p>
        {details.length > 0 && (
          <ul class="dialog-details" id="dialog-details">
            {details.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        )}
        <div class="dialog-actions">
          {choices.map(([choice, label], index) => (
            <button
              key={choice}
              type="button"
              data-choice={choice}
              class={`button ${index === 0 ? "button--primary" : "button--secondary"}`}
              onClick={() => onAnswer(choice)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
