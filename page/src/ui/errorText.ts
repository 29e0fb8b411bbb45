import { failureCode } from "../platform/invoke";

/** Turns any failure into the one line shown in the error banner. */
export function errorText(failure: unknown): string {
  // An error without text would leave an empty banner for a real failure.
  if (failure instanceof Error && failure.message !== "") return failure.message;
  if (typeof failure === "string") return failure;
  return "Unexpected application error.";
}

/** What the error banner keeps of a failure: its line and, for the host's failure, its code. */
export const failedWith = (failure: unknown): { error: string; errorCode: string } => ({
  error: errorText(failure),
  errorCode: failureCode(failure),
});
