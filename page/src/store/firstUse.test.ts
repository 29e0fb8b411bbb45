import { describe, expect, it } from "vitest";
import { editorStoreOn } from "../testing/editorStore";
import { notLoadedText, onFirstUse } from "./firstUse";

// A fetch the test settles by hand, as a script coming from the program's own pages would.
function heldFetch() {
  const fetches: { resolve: (module: { made: number }) => void; reject: (failure: unknown) => void }[] = [];
  const code = onFirstUse(() => new Promise<{ made: number }>((resolve, reject) => fetches.push({ resolve, reject })));
  return { code, fetches };
}

describe("code fetched on first use", () => {
  it("fetches once however often it is asked for while it comes, and the action asked for runs once it is in", async () => {
    const { code, fetches } = heldFetch();
    const { store, state } = setUpStore();
    const ran: unknown[] = [];
    const make = (module: { made: number }) => ({ module });
    const first = store.use(code, make, "computation", "none", (concern) => (ran.push(concern), "done"));
    const second = store.use(code, make, "computation", "none", (concern) => (ran.push(concern), "done"));
    expect([fetches.length, ran]).toEqual([1, []]);
    fetches[0].resolve({ made: 1 });
    expect([await first, await second, state().error]).toEqual(["done", "done", ""]);
    // Once in, an action runs at once, each with this store's one part of the concern.
    store.use(code, make, "computation", null, (concern) => void ran.push(concern));
    expect(ran.length).toBe(3);
    expect(new Set(ran)).toEqual(new Set([{ module: { made: 1 } }]));
    expect(new Set(ran).size).toBe(1);
  });

  it("says in plain words when the code could not be had, and fetches it again at the next ask", async () => {
    const { code, fetches } = heldFetch();
    const { store, state } = setUpStore({ notice: "Saved a.txt." });
    const failed = store.use(code, () => ({}), "computation", "given up", () => "ran");
    fetches[0].reject(new TypeError("Failed to fetch dynamically imported module"));
    expect(await failed).toBe("given up");
    expect(state()).toMatchObject({ error: notLoadedText("computation"), notice: "" });
    expect(state().error).toBe("The computation could not be loaded; it is tried again the next time you ask for it.");
    const again = store.use(code, () => ({}), "computation", "given up", () => "ran");
    expect(fetches.length).toBe(2);
    fetches[1].resolve({ made: 2 });
    expect(await again).toBe("ran");
  });

  it("keeps the page busy from the Compute tax click while the run's code comes", async () => {
    const { code, fetches } = heldFetch();
    const { store, state } = setUpStore({ templateText: "L1 ;\n" });
    const click = store.holdingBusy(async () => store.use(code, () => ({}), "computation", undefined, () => undefined));
    expect(state().busyState).toBe("running");
    fetches[0].reject(new Error("gone"));
    await click;
    expect(state()).toMatchObject({ busyState: "idle", error: notLoadedText("computation") });
  });
});

const setUpStore = (changes = {}) => editorStoreOn(changes);
