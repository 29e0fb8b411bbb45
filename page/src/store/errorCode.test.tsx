import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/preact";
import { CommandFailure } from "../platform/invoke";
import { editorStoreOn } from "../testing/editorStore";
import { StatusBanner } from "../ui/StatusBanner";

afterEach(cleanup);

// The code says permission; the number in the text says missing: the code decides.
const DENIED = new CommandFailure("Could not read file /h/in.txt: No such file or directory (os error 2)", "permission_denied");

const banner = (error: string, errorCode: string) => render(<StatusBanner error={error} errorCode={errorCode} notice="" />).container.textContent;

describe("the error banner's code", () => {
  it("comes with the host's failure and chooses its sentence", async () => {
    const { host, store, state } = editorStoreOn();
    const stopping = store.stopSolver();
    await host.next().fail(DENIED);
    await stopping;
    expect([state().error, state().errorCode]).toEqual([DENIED.message, "permission_denied"]);
    expect(banner(state().error, state().errorCode)).toBe(
      "Velltax could not open /h/in.txt: you do not have permission. (No such file or directory (os error 2))",
    );
  });

  it("goes when the banner shows a text of the page's own or a failure with no code", async () => {
    const { host, store, state } = editorStoreOn();
    const stopping = store.stopSolver();
    await host.next().fail(DENIED);
    await stopping;
    store.update({ error: "Could not read file /h/in.txt: No such file or directory (os error 2)" });
    expect(state().errorCode).toBe("");
    expect(banner(state().error, state().errorCode)).toBe("Velltax could not open /h/in.txt: it is not there. (No such file or directory (os error 2))");
    const again = store.stopSolver();
    await host.next().fail(new Error("Stop failed."));
    await again;
    expect([state().error, state().errorCode]).toEqual(["Stop failed.", ""]);
  });
});
