import "./wizard.css";
import { ChevronLeft, ChevronRight, CircleCheck, ClipboardCheck, ExternalLink } from "lucide-preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { referenceLinks, wizardSteps, type WizardQuestion } from "../model/wizard";
import {
  answeredCount,
  completionPercent,
  flagAnswer,
  isAnswered,
  listAnswer,
  nextChoiceList,
  textAnswer,
  type Answer,
  type WizardAnswers,
} from "../model/progress";

type AnswerChange = (question: WizardQuestion, answer: Answer) => void;

interface Props {
  activeStepIndex: number;
  answers: WizardAnswers;
  onAnswerChange: AnswerChange;
  onStepChange: (index: number) => void;
  /** Writes the answers the open return has lines for into it, after showing what changes. */
  onUseAnswers?: () => void;
  /** What the open return already holds for questions, by id: shown for those not yet answered. */
  held?: ReadonlyMap<string, string>;
  /** A command is outstanding: the return's text may be about to change. */
  busy?: boolean;
}

/** The steps whose answers the return also asks for. */
const RETURN_STEPS = new Set(["people", "income"]);

/** The answers with what the return holds in place of the questions not answered, and which those are. */
function withHeld(answers: WizardAnswers, held: ReadonlyMap<string, string> | undefined): { shown: WizardAnswers; fromReturn: Set<string> } {
  const fromReturn = new Set<string>();
  if (held === undefined || held.size === 0) return { shown: answers, fromReturn };
  const shown = new Map(answers);
  for (const [id, value] of held) {
    if (isAnswered(answers.get(id))) continue;
    shown.set(id, value);
    fromReturn.add(id);
  }
  return { shown, fromReturn };
}

export function WizardView({ activeStepIndex, answers: stored, onAnswerChange, onStepChange, onUseAnswers, held, busy }: Props) {
  const { shown: answers, fromReturn } = withHeld(stored, held);
  const activeStep = wizardSteps[activeStepIndex] ?? wizardSteps[0];
  const percent = completionPercent(answers);
  // The panel is the same box from step to step: a step opens at its top, not where the last one was left.
  const panel = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (panel.current) panel.current.scrollTop = 0;
  }, [activeStep.id]);
  return (
    <section class="wizard-view">
      <div class="wizard-progress">
        <div>
          <p class="eyebrow">Saved as you go</p>
          <h3>{`${percent}% complete`}</h3>
        </div>
        <div
          class="progress-track"
          role="progressbar"
          aria-label="Wizard completion"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
        >
          <span style={{ width: `${percent}%` }} />
        </div>
      </div>
      <div class="wizard-layout">
        <nav class="wizard-steps" aria-label="Tax filing steps">
          {wizardSteps.map((step, index) => (
            <button
              key={step.id}
              type="button"
              class={step.id === activeStep.id ? "is-active" : undefined}
              aria-current={step.id === activeStep.id ? "step" : undefined}
              onClick={() => onStepChange(index)}
            >
              <span>{index + 1}</span>
              <strong>{step.title}</strong>
              <small>{`${answeredCount(step, answers)}/${step.questions.length}`}</small>
            </button>
          ))}
        </nav>
        <div class="wizard-panel" ref={panel}>
          <div class="wizard-copy">
            <h3>{activeStep.title}</h3>
            <p>{activeStep.plainEnglish}</p>
            <div class="irs-note">
              <ClipboardCheck size={18} aria-hidden="true" />
              <span>{activeStep.irsBasis}</span>
            </div>
          </div>
          <div class="wizard-question-list">
            {activeStep.questions.map((question) => (
              <div
                key={question.id}
                class="wizard-question"
                role="group"
                aria-labelledby={captionId(question)}
                aria-describedby={question.helper ? helperId(question) : undefined}
              >
                <span class="wizard-question__label" id={captionId(question)}>
                  {question.label}
                </span>
                {question.helper && (
                  <span class="wizard-question__helper" id={helperId(question)}>
                    {question.helper}
                  </span>
                )}
                <QuestionControl question={question} answers={answers} onChange={onAnswerChange} />
                {fromReturn.has(question.id) && <span class="wizard-question__held">As the open return holds it</span>}
              </div>
            ))}
          </div>
          {RETURN_STEPS.has(activeStep.id) && onUseAnswers && (
            <div class="wizard-use-answers">
              <button type="button" class="button button--secondary" disabled={busy} onClick={() => onUseAnswers()}>
                Use my answers
              </button>
              <span>Fills the open return's lines for these answers (status, names, dependants, wages, withholding); you see each change first.</span>
            </div>
          )}
          <div class="wizard-actions">
            <button
              type="button"
              class="button button--secondary"
              disabled={activeStepIndex === 0}
              onClick={() => onStepChange(activeStepIndex - 1)}
            >
              <ChevronLeft size={17} aria-hidden="true" />
              Back
            </button>
            <div class="wizard-saved">
              <CircleCheck size={17} aria-hidden="true" />
              <span>Answers saved locally</span>
            </div>
            <button
              type="button"
              class="button button--primary"
              disabled={activeStepIndex === wizardSteps.length - 1}
              onClick={() => onStepChange(activeStepIndex + 1)}
            >
              Next
              <ChevronRight size={17} aria-hidden="true" />
            </button>
          </div>
        </div>
      </div>
      <div class="source-row">
        {referenceLinks.map((link) => (
          <a key={link.url} href={link.url} target="_blank" rel="noreferrer">
            {link.label}
            <ExternalLink size={14} aria-hidden="true" />
          </a>
        ))}
      </div>
    </section>
  );
}

// A question is a group named by its caption, so a click on the caption ticks
// nothing; a control that stands alone takes the caption as its own name.
const captionId = (question: WizardQuestion) => `wizard-${question.id}-caption`;
const helperId = (question: WizardQuestion) => `wizard-${question.id}-helper`;

interface ControlProps {
  question: WizardQuestion;
  answers: WizardAnswers;
  onChange: AnswerChange;
}

/** One control per question, by its type; an answer of another kind shows as empty. */
export function QuestionControl({ question, answers, onChange }: ControlProps) {
  const names = {
    "aria-labelledby": captionId(question),
    "aria-describedby": question.helper ? helperId(question) : undefined,
  };
  switch (question.type) {
    case "select": {
      const options = question.options ?? [];
      const answer = textAnswer(answers, question.id);
      return (
        <select
          {...names}
          value={options.includes(answer) ? answer : ""}
          onChange={(event) => onChange(question, event.currentTarget.value)}
        >
          <option value="">Choose one</option>
          {options.map((option) => (
            <option key={option} value={option}>
              {option}
            </option>
          ))}
        </select>
      );
    }
    case "multiselect": {
      const ticked = listAnswer(answers, question.id);
      return (
        <div class="choice-grid">
          {(question.options ?? []).map((option) => (
            <label key={option} class="choice-row">
              <input
                type="checkbox"
                checked={ticked.includes(option)}
                onChange={(event) =>
                  onChange(question, nextChoiceList(answers, question.id, option, event.currentTarget.checked))
                }
              />
              <span>{option}</span>
            </label>
          ))}
        </div>
      );
    }
    case "textarea":
      return (
        <textarea
          {...names}
          value={textAnswer(answers, question.id)}
          spellcheck={false}
          onInput={(event) => onChange(question, event.currentTarget.value)}
        />
      );
    case "checkbox":
      return (
        <label class="choice-row choice-row--single">
          <input
            type="checkbox"
            checked={flagAnswer(answers, question.id)}
            onChange={(event) => onChange(question, event.currentTarget.checked)}
          />
          <span>Done</span>
        </label>
      );
    default:
      return (
        <input
          {...names}
          type={question.type}
          value={textAnswer(answers, question.id)}
          spellcheck={false}
          onInput={(event) => onChange(question, event.currentTarget.value)}
        />
      );
  }
}
