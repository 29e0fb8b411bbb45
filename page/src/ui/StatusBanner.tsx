import { CircleAlert } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { plainFailure } from "../model/plainFailure";

/** One outcome line; an error always hides a notice. Errors are announced at once, notices when the reader is free. The error may carry an action button. */
export function StatusBanner({
  error,
  errorCode = "",
  notice,
  children,
}: {
  error: string;
  /** The host's code of the failure, which chooses its plain sentence; "" for a text of the page's own. */
  errorCode?: string;
  notice: string;
  children?: ComponentChildren;
}) {
  if (error !== "") {
    return (
      <div class="status-banner status-banner--error" role="alert" aria-live="assertive">
        <CircleAlert size={18} aria-hidden="true" />
        <span>{plainFailure(errorCode ? { message: error, code: errorCode } : error)}</span>
        {children}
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
