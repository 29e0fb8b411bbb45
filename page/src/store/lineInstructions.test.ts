import { describe, expect, it } from "vitest";
import { fakeHost } from "../testing/fakeHost";
import { CommandFailure } from "../platform/invoke";
import { LineInstructionsStore } from "./lineInstructions";

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe("line instructions of a folder", () => {
  it("reads a form's file from the folder once, however often it is asked for", async () => {
    const host = fakeHost();
    const store = new LineInstructionsStore(host.client);
    const first = store.forForm("/opt/ots", "us-1040");
    const second = store.forForm("/opt/ots", "us-1040");
    expect(host.requests.map((r) => [r.command, r.args])).toEqual([
      ["read_template", { otsRoot: "/opt/ots", templatePath: "src/formdata/f1040_instructions.dat" }],
    ]);
    await host.next().answer({ content: "Instructions:\n[L1a] Wages\nBox 1.\n" });
    expect((await first).get("L1a")?.heading).toBe("Wages");
    expect(await second).toBe(await first);
  });

  it.each([
    ["a missing file", new CommandFailure("Could not read template …: No such file", "not_found")],
    ["an unreadable file", new CommandFailure("Could not read template …: Permission denied", "permission_denied")],
  ])("gives no help for %s", async (_name, failure) => {
    const host = fakeHost();
    const asked = new LineInstructionsStore(host.client).forForm("/opt/ots", "ca-540");
    await host.next().fail(failure);
    expect((await asked).size).toBe(0);
  });

  it("asks nothing of the shipped stand-in or for a form without a help file", async () => {
    const host = fakeHost();
    const store = new LineInstructionsStore(host.client);
    expect((await store.forForm("__bundled__", "us-1040")).size).toBe(0);
    expect((await store.forForm("/opt/ots", "form-6781")).size).toBe(0);
    await settle();
    expect(host.requests).toHaveLength(0);
  });
});
