import { useEffect, useState } from "preact/hooks";
import { NO_INSTRUCTIONS, type LineInstructions } from "../model/lineInstructions";
import type { LineInstructionsStore } from "../store/lineInstructions";

/** The open form's line instructions, read once the fields are shown (`wanted`); none until they arrive. */
export function useLineInstructions(store: LineInstructionsStore, otsRoot: string, formId: string, wanted: boolean): LineInstructions {
  const key = `${otsRoot}\u0000${formId}`;
  const [shown, setShown] = useState<{ key: string; instructions: LineInstructions }>({ key: "", instructions: NO_INSTRUCTIONS });
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    void store.forForm(otsRoot, formId).then((instructions) => current && setShown({ key, instructions }));
    return () => {
      current = false;
    };
  }, [store, otsRoot, formId, key, wanted]);
  return shown.key === key ? shown.instructions : NO_INSTRUCTIONS;
}
