import { CircleAlert } from "lucide-preact";

/** One outcome line; an error always hides a notice. */
export function StatusBanner({ error, notice }: { error: string; notice: string }) {
  if (error !== "") {
    return (
      <div class="status-banner status-banner--error">
        <CircleAlert size={18} aria-hidden="true" />
        <span>{error}</span>
      </div>
    );
  }
  if (notice !== "") return <div class="status-banner">{notice}</div>;
  return null;
}
