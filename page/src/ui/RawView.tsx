import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { RawEditor } from "./rawEditor";
import { EDITOR_SCRIPT } from "./editorScript";

interface Props {
  templateText: string;
  onChange: (text: string) => void;
}

// The editor is a script of its own, fetched once, the first time the raw view is shown.
// The build names it without a hash (see vite.config.ts), which keeps the bundler's
// preloading helper out of the main script.
type EditorScript = typeof import("./rawEditor");
let editorScript: Promise<EditorScript> | null = null;
// Once fetched, the editor opens before the view is first drawn: a long text is never laid out read-only again.
let loaded: EditorScript | null = null;
const loadEditor = () =>
  (editorScript ??= (
    import.meta.env.PROD ? (import(/* @vite-ignore */ EDITOR_SCRIPT) as Promise<EditorScript>) : import("./rawEditor")
  ).then(
    (script) => (loaded = script),
    (error: unknown) => {
      // The next showing of the view tries again.
      editorScript = null;
      throw error;
    },
  ));

/**
 * The working text in an editor that draws only the lines in view. While the user
 * types, the editor holds the text and only reports it; a text that comes from
 * elsewhere (a load, an undo) is written into it. Until the editor's script is
 * there, the text shows read-only, so nothing can be typed and lost meanwhile;
 * when the script cannot be had, the view says so.
 */
export function RawView({ templateText, onChange }: Props) {
  const place = useRef<HTMLDivElement>(null);
  const waiting = useRef<HTMLTextAreaElement>(null);
  const editor = useRef<RawEditor | null>(null);
  const [ready, setReady] = useState(loaded !== null);
  const [failure, setFailure] = useState<string | null>(null);
  // What the editor starts from and reports to, whenever it arrives.
  const latest = useRef({ templateText, onChange });
  latest.current = { templateText, onChange };

  useLayoutEffect(() => {
    let shown = true;
    const open = ({ createRawEditor }: EditorScript) => {
      if (!shown || place.current === null) return;
      const hadFocus = document.activeElement === waiting.current;
      const made = createRawEditor(place.current, latest.current.templateText, (text) => latest.current.onChange(text));
      editor.current = made;
      if (hadFocus) made.focus();
      setReady(true);
    };
    if (loaded) open(loaded);
    else
      loadEditor().then(open, (error: unknown) => {
        // The reason's own closing period gives way to the sentence's.
        if (shown) setFailure((error instanceof Error ? error.message : String(error)).replace(/\.+$/, ""));
      });
    return () => {
      shown = false;
      editor.current?.destroy();
      editor.current = null;
    };
  }, []);
  useLayoutEffect(() => editor.current?.setText(templateText), [templateText]);

  return (
    <section class="raw-view">
      {failure !== null && (
        <p class="raw-view__failure" role="alert">
          The raw editor could not be loaded: {failure}. The text is shown read-only.
        </p>
      )}
      {!ready && <textarea ref={waiting} readOnly spellcheck={false} aria-label="Raw OpenTaxSolver template" value={templateText} />}
      <div ref={place} class="raw-view__editor" hidden={!ready} />
    </section>
  );
}
