import { CircleAlert } from "lucide-preact";

/** One outcome line; an error always hides a notice. Errors are announced at once, notices when the reader is free. */
export function StatusBanner({ error, notice }: { error: string; notice: string }) {
  if (error !== "") {
    return (
      <div class="status-banner status-banner--error" role="alert" aria-live="assertive">
        <CircleAlert size={18} aria-hidden="true" />
        <span>{error}</span>
      </div>
    );
  }
  if (notice !== "") {
    return (
      <div class="status-banner" role="status" aria-live="polite">
        {notice}
      </div>
    );
  }
  return null;
}
