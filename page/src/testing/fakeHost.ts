// A stand-in for the host's end of the command channel: every command waits
// until the test answers it by hand, so the page can be looked at while a command
// is outstanding. Used under the real command client, so answers go through the
// same shape checks as in the program.

import { createCommandClient, type CommandClient } from "../platform/commands";

export interface FakeRequest {
  command: string;
  args: Record<string, unknown>;
  answer(value: unknown): Promise<void>;
  fail(failure: unknown): Promise<void>;
}

export interface FakeHost {
  client: CommandClient;
  requests: FakeRequest[];
  /** The oldest request not yet answered. */
  next(): FakeRequest;
  pending(): number;
}

// Lets every continuation of an answer run before the test looks again.
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function fakeHost(): FakeHost {
  const requests: FakeRequest[] = [];
  const open: FakeRequest[] = [];
  const invoke = (command: string, args: Record<string, unknown>) =>
    new Promise<unknown>((resolve, reject) => {
      const close = () => open.splice(open.indexOf(request), 1);
      const request: FakeRequest = {
        command,
        args,
        answer: (value) => (close(), resolve(value), settle()),
        fail: (failure) => (close(), reject(failure), settle()),
      };
      requests.push(request);
      open.push(request);
    });
  return {
    client: createCommandClient(invoke),
    requests,
    next() {
      if (open.length === 0) throw new Error("no command is outstanding");
      return open[0];
    },
    pending: () => open.length,
  };
}
