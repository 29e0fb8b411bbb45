import { afterEach, describe, expect, it } from "vitest";
import { errorText } from "../ui/errorText";
import { channelUnavailable, CommandFailure, failureCode, invoke, malformedReply } from "./invoke";

type Window = globalThis.Window & { webkit?: unknown };

/** Installs a stand-in for the host's handler; it records each message and answers with `reply`. */
function host(reply: (message: string) => unknown) {
  const sent: string[] = [];
  (window as Window).webkit = {
    messageHandlers: {
      velltax: {
        postMessage: async (message: string) => {
          sent.push(message);
          return reply(message);
        },
      },
    },
  };
  return sent;
}

async function failure(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    (value) => {
      throw new Error(`resolved with ${JSON.stringify(value)}`);
    },
    (reason: unknown) => reason,
  );
}

afterEach(() => {
  delete (window as Window).webkit;
});

describe("invoke", () => {
  it("sends the command and its arguments as one JSON text", async () => {
    const sent = host(() => '{"ok":true,"result":{"path":"a.txt"}}');
    await invoke("write_text_file", { path: "a.txt", content: " x \n" });
    expect(sent).toEqual(['{"command":"write_text_file","args":{"path":"a.txt","content":" x \\n"}}']);
  });

  it("resolves with the record exactly as the host wrote it", async () => {
    host(() => '{"ok":true,"result":{"status_code":null,"stdout":"","stderr":"e","output_path":null,"output_text":null}}');
    const result = await invoke("run_solver", {});
    expect(result).toEqual({ status_code: null, stdout: "", stderr: "e", output_path: null, output_text: null });
    expect(Object.keys(result as object)).toEqual(["status_code", "stdout", "stderr", "output_path", "output_text"]);
  });

  it.each([
    ["with its code", { code: "not_found" }, "not_found"],
    ["from a host that sends no code", {}, "failed"],
  ])("rejects with the host's failure as its exact text, %s", async (_name, extra, code) => {
    const text = "Could not read file a.txt: No such file or directory (os error 2)";
    host(() => JSON.stringify({ ok: false, error: text, ...extra }));
    const reason = await failure(invoke("read_text_file", { path: "a.txt" }));
    expect(reason).toBeInstanceOf(CommandFailure);
    expect((reason as CommandFailure).message).toBe(text);
    expect(failureCode(reason)).toBe(code);
    expect(errorText(reason)).toBe(text);
  });

  it.each([
    ["no reply", undefined],
    ["a record instead of text", { ok: true, result: {} }],
    ["text that is not JSON", "Command x not found"],
    ["JSON without ok", '{"result":{}}'],
    ["success without a result", '{"ok":true}'],
    ["failure without a text", '{"ok":false,"error":{"message":"x"}}'],
    ["null", "null"],
  ])("rejects a reply that is not the envelope: %s", async (_name, reply) => {
    host(() => reply);
    expect(await failure(invoke("read_text_file", { path: "a" }))).toBe(malformedReply);
  });

  it("turns the web view's own delivery failure into its text", async () => {
    host(() => {
      throw new Error("handler went away");
    });
    expect(await failure(invoke("read_text_file", { path: "a" }))).toBe("handler went away");
  });

  it("rejects with a text when there is no host", async () => {
    expect(await failure(invoke("read_text_file", { path: "a" }))).toBe(channelUnavailable);
  });
});
