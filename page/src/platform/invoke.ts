// The page's end of the command channel. The host registers the script message handler
// "velltax"; each message is the text {"command", "args"} and each reply is the text
// {"ok":true,"result":<record>} or {"ok":false,"error":<failure text>,"code":<kind>}. The host
// always replies with a value, so a failure arrives here as its plain sentence and its code.

interface ReplyingHandler {
  postMessage(message: string): Promise<unknown>;
}

/** The failure when the page runs outside the program (no host to answer). */
export const channelUnavailable = "The Velltax command channel is not available.";
/** The failure when the host's reply is not the envelope. */
export const malformedReply = "The host's reply to the command could not be read.";

function handler(): ReplyingHandler | undefined {
  const webkit = (window as unknown as { webkit?: { messageHandlers?: { velltax?: ReplyingHandler } } }).webkit;
  return webkit?.messageHandlers?.velltax;
}

/**
 * A failure the host answered: its sentence, shown as it is, and its stable code ("not_found",
 * "permission_denied", "changed", "invalid", "failed", ...), which the page decides on.
 */
export class CommandFailure extends Error {
  constructor(
    message: string,
    readonly code: string,
  ) {
    super(message);
    this.name = "CommandFailure";
  }
}

/** The code of a failure the host answered; "" for any other failure. */
export const failureCode = (failure: unknown): string => (failure instanceof CommandFailure ? failure.code : "");

type Envelope = { ok: true; result: unknown } | { ok: false; error: string; code: string };

function readEnvelope(reply: unknown): Envelope | undefined {
  if (typeof reply !== "string") return undefined;
  let value: unknown;
  try {
    value = JSON.parse(reply);
  } catch {
    return undefined;
  }
  if (typeof value !== "object" || value === null) return undefined;
  const envelope = value as Record<string, unknown>;
  if (envelope.ok === true && "result" in envelope) return { ok: true, result: envelope.result };
  if (envelope.ok === false && typeof envelope.error === "string")
    return { ok: false, error: envelope.error, code: typeof envelope.code === "string" ? envelope.code : "failed" };
  return undefined;
}

/**
 * Sends one command with its arguments to the host. Resolves with the parsed result record;
 * rejects with the host's failure as a CommandFailure, or with a text when no answer came.
 */
export async function invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
  const velltax = handler();
  if (!velltax) throw channelUnavailable;
  let reply: unknown;
  try {
    reply = await velltax.postMessage(JSON.stringify({ command, args }));
  } catch (error) {
    // The web view's own failure to deliver: still only a text for the page.
    throw error instanceof Error ? error.message : String(error);
  }
  const envelope = readEnvelope(reply);
  if (!envelope) throw malformedReply;
  if (envelope.ok) return envelope.result;
  throw new CommandFailure(envelope.error, envelope.code);
}
