import { ChevronDown, ChevronRight } from "lucide-preact";
import { useState } from "preact/hooks";
import type { InstructionBlock, LineInstruction } from "../model/lineInstructions";

/** Paragraphs as they stand, and each run of list items as one list. */
function grouped(blocks: readonly InstructionBlock[]): (string | string[])[] {
  const out: (string | string[])[] = [];
  for (const block of blocks) {
    const last = out[out.length - 1];
    if (block.kind === "paragraph") out.push(block.text);
    else if (Array.isArray(last)) last.push(block.text);
    else out.push([block.text]);
  }
  return out;
}

/** A line's instructions from the OpenTaxSolver copy: closed at first, opened by a click, Enter or Space. */
export function LineHelp({ instruction, id }: { instruction: LineInstruction; id: string }) {
  const [open, setOpen] = useState(false);
  const Icon = open ? ChevronDown : ChevronRight;
  return (
    <div class="line-help">
      <button type="button" class="link-button line-help__toggle" aria-expanded={open} aria-controls={id} onClick={() => setOpen(!open)}>
        <Icon size={14} aria-hidden="true" />
        {instruction.heading !== "" ? `Instructions: ${instruction.heading}` : "Instructions"}
      </button>
      {open && (
        <div class="line-help__text" id={id}>
          {grouped(instruction.blocks).map((part, index) =>
            typeof part === "string" ? (
              <p key={index}>{part}</p>
            ) : (
              <ul key={index}>
                {part.map((item, at) => (
                  <li key={at}>{item}</li>
                ))}
              </ul>
            ),
          )}
        </div>
      )}
    </div>
  );
}
