import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorStore, initialEditorState } from "../store/editorStore";
import { fakeHost } from "../testing/fakeHost";
import { WAITING_TEXT, watchRunWait } from "./runWait";

describe("a computation that waits for another one", () => {
  afterEach(() => vi.useRealTimers());

  it("asks the host while the run goes on, and not after", async () => {
    // Only the interval is faked: the fake host settles its answers with a timeout.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const host = fakeHost();
    const heard: boolean[] = [];
    const stop = watchRunWait(host.client, (waiting) => heard.push(waiting), 500);
    vi.advanceTimersByTime(500);
    expect(host.requests.map((r) => [r.command, r.args])).toEqual([["run_status", {}]]);
    await host.next().answer({ waiting: true });
    vi.advanceTimersByTime(500);
    stop();
    // An answer that comes after the run ended is not heard.
    await host.next().answer({ waiting: false });
    vi.advanceTimersByTime(5000);
    expect([heard, host.requests.length]).toEqual([[true], 2]);
  });

  it("is shown while it waits, and Stop ends it with the run's own failure", async () => {
    const host = fakeHost();
    const store = new EditorStore(host.client, { ...initialEditorState({}, new Map()), templateText: "L1 ;\n", savedText: "L1 ;\n" });
    let tell: (waiting: boolean) => void = () => {};
    let watching = false;
    store.showRunWaits((onWaiting) => {
      tell = onWaiting;
      watching = true;
      return () => void (watching = false);
    });
    const computing = store.computeTax();
    await Promise.resolve();
    expect([host.next().command, watching]).toEqual(["run_solver", true]);
    tell(true);
    expect([store.getState().busyState, store.getState().notice]).toEqual(["running", WAITING_TEXT]);
    tell(false);
    expect(store.getState().notice).toBe("");
    tell(true);

    const stopping = store.stopSolver();
    expect(host.requests.at(-1)?.command).toBe("stop_solver");
    await host.requests.at(-1)!.answer({ stopped: true });
    await stopping;
    await host.next().fail("Solver was stopped.");
    await computing;
    expect([store.getState().busyState, store.getState().error, watching]).toEqual(["idle", "Solver was stopped.", false]);
  });
});
