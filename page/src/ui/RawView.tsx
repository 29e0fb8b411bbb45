import { useLayoutEffect, useRef } from "preact/hooks";

interface Props {
  templateText: string;
  onChange: (text: string) => void;
}

/**
 * The working text as one text area. While the user types, the area itself holds
 * the text and only reports it: writing a long text back into it on every key
 * would cost a full re-layout of the area. A text that comes from elsewhere (a
 * load, an undo) is written into it.
 */
export function RawView({ templateText, onChange }: Props) {
  const area = useRef<HTMLTextAreaElement>(null);
  // The text the area holds as far as the store knows: the last one it was given or reported.
  const held = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (templateText === held.current || area.current === null) return;
    held.current = templateText;
    area.current.value = templateText;
  }, [templateText]);
  return (
    <section class="raw-view">
      <textarea
        ref={area}
        spellcheck={false}
        aria-label="Raw OpenTaxSolver template"
        onInput={(event) => {
          const text = event.currentTarget.value;
          held.current = text;
          onChange(text);
        }}
      />
    </section>
  );
}
