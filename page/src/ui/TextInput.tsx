import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

type InputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, "value" | "onInput" | "ref" | "type">;

interface Props extends InputProps {
  value: string;
  /** Every change of the box's text, whole. */
  onValue: (text: string) => void;
}

/**
 * A text box that keeps every key. Its own text is the truth for what the user typed: a
 * drawing that comes late, with a value the box reported some keys ago, leaves the text as
 * it is. Any other value (an undo, a load, a chosen path) replaces the text.
 */
export function TextInput({ value, onValue, ...rest }: Props) {
  const box = useRef<HTMLInputElement>(null);
  // The values reported and not yet drawn back, oldest first.
  const reported = useRef<string[]>([]);

  // The text is set as the box's value, never as its default (the value attribute): typing into
  // a box whose text is still its default replaced that text rather than adding to it.
  useLayoutEffect(() => {
    const input = box.current!;
    // The latest report with this value: the same text may have been typed twice.
    const echo = reported.current.lastIndexOf(value);
    if (echo >= 0) {
      // The page has caught up to that key; the box may already hold later ones.
      reported.current.splice(0, echo + 1);
      if (reported.current.length > 0) return;
    } else {
      reported.current.length = 0;
    }
    if (input.value !== value) input.value = value;
  }, [value]);

  return (
    <input
      {...rest}
      ref={box}
      type="text"
      onInput={(event) => {
        const text = event.currentTarget.value;
        reported.current.push(text);
        onValue(text);
      }}
    />
  );
}
