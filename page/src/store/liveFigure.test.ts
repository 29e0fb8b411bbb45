import { describe, expect, it } from "vitest";
import { findForm } from "../model/catalogue";
import { figureChange, headlineFigure } from "../model/headlineFigure";
import { fakeHost, type FakeRequest } from "../testing/fakeHost";
import { LIVE_INPUT_NAME, LiveFigureStore, type Timers } from "./liveFigure";

const US = findForm("us-1040");
const CA = findForm("ca-540");
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const solved = (output: string) => ({ status_code: 0, stdout: "", stderr: "", output_path: "/s/out", output_text: output });
const refund = (amount: string) => solved(`L34 = ${amount}\nL35a = ${amount}\nL37 = 0.00\n`);

/** Timers moved by hand: `pass(ms)` runs what falls due; frames start at once unless held for `frame()`. */
function clock(): Timers & { pass(ms: number): void; waiting(): number; holdFrames(): void; frame(): void } {
  let now = 0;
  let id = 0;
  const due = new Map<number, { at: number; run: () => void }>();
  let held: (() => void)[] | null = null;
  return {
    set: (run, ms) => (due.set(++id, { at: now + ms, run }), id),
    clear: (handle) => due.delete(handle as number),
    nextFrame: (run) => (held ? held.push(run) : run()),
    holdFrames: () => void (held = []),
    frame() {
      const starting = held ?? [];
      held = [];
      for (const run of starting) run();
    },
    pass(ms) {
      now += ms;
      for (const [key, timer] of [...due]) {
        if (timer.at <= now) {
          due.delete(key);
          timer.run();
        }
      }
    },
    waiting: () => due.size,
  };
}

function setUp(saved: string | null = null) {
  const host = fakeHost();
  const editor = { text: "L1a 100 ;\n", form: US, filePath: "", busy: false, saved };
  const timers = clock();
  const store = new LiveFigureStore(
    host.client,
    {
      subject: () => ({ otsRoot: "/ots", form: editor.form, text: editor.text, filePath: editor.filePath }),
      busy: () => editor.busy,
      savedOutput: () => editor.saved,
    },
    timers,
  );
  const type = (text: string) => {
    editor.text = text;
    store.edited();
  };
  const runs = () => host.requests.filter((r) => r.command === "run_solver");
  const answered = new Set<FakeRequest>();
  const answer = async (r: FakeRequest, value: unknown) => {
    answered.add(r);
    await r.answer(value);
    await settle();
  };
  return { host, editor, timers, store, type, runs, answer };
}

describe("the headline figure", () => {
  it.each([
    ["a refund", "L34 = 1200.00\nL35a = 1200.00\nL37 = 0\n", { caption: "Refund", amount: "1,200.00", net: 120000 }],
    ["an amount owed when nothing is refunded", "L34 = 0\nL35a = 0\nL37 = 310.50\n", { caption: "Amount owed", amount: "310.50", net: -31050 }],
    ["a zero refund when nothing is owed either", "L35a = 0.00\n", { caption: "Refund", amount: "0.00", net: 0 }],
    ["nothing when neither line is printed", "L24 = 5000\n", null],
  ])("%s", (_, output, figure) => {
    expect(headlineFigure(US, output)).toEqual(figure);
  });

  it.each([
    [null, 5000, ""],
    [5000, 5000, "no change since the last saved run"],
    [5000, 25000, "+200.00 since the last saved run"],
    [100000, -5000, "−1,050.00 since the last saved run"],
  ])("changes from %s to %s cents read %j", (before, now, words) => {
    const figure = (net: number) => ({ caption: "Refund", amount: "", net });
    expect(figureChange(before === null ? null : figure(before), figure(now))).toBe(words);
  });
});

describe("the live figure", () => {
  it("computes the working text in the scratch folder only once editing pauses, and compares it with the saved run", async () => {
    const t = setUp(refund("100.00").output_text);
    t.type("L1a 200 ;\n");
    t.timers.pass(200);
    t.type("L1a 2000 ;\n");
    t.timers.pass(299);
    expect(t.runs()).toHaveLength(0);
    t.timers.pass(1);
    expect(t.runs().map((r) => r.args)).toEqual([{ otsRoot: "/ots", solverName: US.solverName, inputFileName: LIVE_INPUT_NAME, content: "L1a 2000 ;\n" }]);
    await t.answer(t.runs()[0], refund("300.00"));
    expect(t.store.getState()).toEqual({
      text: "L1a 2000 ;\n",
      formId: "us-1040",
      figure: { caption: "Refund", amount: "300.00", net: 30000 },
      change: "+200.00 since the last saved run",
      failure: "",
      place: null,
      pending: false,
    });
  });

  it("runs one at a time, drops an answer for a text typed over, and computes the newest text next", async () => {
    const t = setUp();
    t.type("A");
    t.timers.pass(300);
    t.type("AB");
    t.timers.pass(300);
    // The second pause ended while the first run was going: no second run yet.
    expect(t.runs()).toHaveLength(1);
    await t.answer(t.runs()[0], refund("1.00"));
    expect(t.store.getState().figure).toBeNull();
    expect(t.runs().map((r) => r.args.content)).toEqual(["A", "AB"]);
    await t.answer(t.runs()[1], refund("2.00"));
    expect(t.store.getState()).toMatchObject({ text: "AB", figure: { amount: "2.00" } });
  });

  it("draws an answer as the next frame starts, unless a keystroke came before that frame", async () => {
    const t = setUp();
    t.timers.holdFrames();
    t.type("A");
    t.timers.pass(300);
    await t.answer(t.runs()[0], refund("1.00"));
    // Typed between the answer and the frame: the figure of "A" would share that keystroke's frame.
    t.type("AB");
    t.timers.frame();
    await settle();
    expect(t.store.getState().figure).toBeNull();
    t.timers.pass(300);
    await t.answer(t.runs()[1], refund("2.00"));
    expect(t.store.getState().figure).toBeNull();
    t.timers.frame();
    await settle();
    expect(t.store.getState()).toMatchObject({ text: "AB", figure: { amount: "2.00" } });
  });

  it("waits while a real run goes on and computes one pause after the editor is idle", async () => {
    const t = setUp();
    t.editor.busy = true;
    t.type("A");
    t.timers.pass(300);
    expect(t.runs()).toHaveLength(0);
    t.editor.busy = false;
    t.store.idle();
    t.timers.pass(299);
    expect(t.runs()).toHaveLength(0);
    t.timers.pass(1);
    expect(t.runs()).toHaveLength(1);
  });

  it("shows a failed run's reason in the figure's place, never the figure from before, and a good run clears it", async () => {
    const t = setUp();
    t.type("L1a 5 ;\n");
    t.timers.pass(300);
    await t.answer(t.runs()[0], refund("5.00"));
    t.type("L1a abc ;\n");
    t.timers.pass(300);
    await t.answer(t.runs()[1], { status_code: 1, stdout: "Bad float 'abc', reading L1a\n", stderr: "", output_path: null, output_text: null });
    expect(t.store.getState()).toMatchObject({ figure: null, failure: "Bad float 'abc', reading L1a", place: { fieldId: "0:L1a", entry: 0 } });
    t.type("L1a 7 ;\n");
    t.timers.pass(300);
    await t.answer(t.runs()[2], refund("7.00"));
    expect(t.store.getState()).toMatchObject({ figure: { amount: "7.00" }, failure: "", place: null });
  });

  it("takes a solver that printed an ERROR line and exited 0 for a failure, not a figure", async () => {
    const t = setUp();
    t.type("L1a 5 ;\nf8949_spreadsheet-A/D: trades.csv\n");
    t.timers.pass(300);
    const error = "ERROR: Could not open f8949 spreadsheet file 'trades.csv' for reading.";
    await t.answer(t.runs()[0], solved(`${error}\nL34 = 2240.88\nL35a = 2240.88\nL37 = 0.00\n`));
    expect(t.store.getState()).toMatchObject({ figure: null, failure: error, place: { fieldId: "1:f8949_spreadsheet-A/D:", entry: null } });
  });

  it("drops the figure at the first keystroke after it and at another file, and waits for the new text's", async () => {
    const t = setUp();
    t.type("L1a 5 ;\n");
    t.timers.pass(300);
    await t.answer(t.runs()[0], refund("5.00"));
    t.type("L1a 55 ;\n");
    expect(t.store.getState()).toMatchObject({ text: null, figure: null, failure: "", pending: true });
    t.type("L1a 5 ;\n");
    t.timers.pass(300);
    await t.answer(t.runs()[1], refund("5.00"));
    expect(t.store.getState().figure).toMatchObject({ amount: "5.00" });
    // The same text in another file is another return: it may name other files.
    t.editor.filePath = "/other/US_1040.txt";
    t.store.edited();
    expect(t.store.getState()).toMatchObject({ figure: null, pending: true });
  });

  it("gives the solver the files the text names by the full paths Compute tax would open", async () => {
    const t = setUp();
    t.editor.filePath = "/home/ada/tax/US_1040.txt";
    const text = "L1a 5 ;\nf8949_spreadsheet-A/D: trades.csv { imported }\nForm8959FileName: /abs/f8959_out.txt\nForm8960FileName: tax_form_files/Form_8960/f8960_out.txt\n";
    t.type(text);
    t.timers.pass(300);
    const look = t.host.next();
    expect(look.command).toBe("look_for_files");
    expect(look.args).toEqual({
      otsRoot: "/ots",
      paths: ["/home/ada/tax/trades.csv", "/abs/f8959_out.txt", "/home/ada/tax/tax_form_files/Form_8960/f8960_out.txt"],
      inOtsFolder: ["trades.csv", "tax_form_files/Form_8960/f8960_out.txt"],
    });
    // As Compute tax decides: more of the names are found beside the return, so the run goes by that folder.
    const found = (path: string, here: boolean) => ({ path, found: here });
    await t.answer(look, {
      ots_folder: "/ots",
      paths: [found("/home/ada/tax/trades.csv", true), found("/abs/f8959_out.txt", true), found("/home/ada/tax/tax_form_files/Form_8960/f8960_out.txt", false)],
      in_ots_folder: [found("/ots/trades.csv", false), found("/ots/tax_form_files/Form_8960/f8960_out.txt", true)],
    });
    expect(t.runs()[0].args.content).toBe(
      "L1a 5 ;\nf8949_spreadsheet-A/D: /home/ada/tax/trades.csv { imported }\nForm8959FileName: /abs/f8959_out.txt\nForm8960FileName: /home/ada/tax/tax_form_files/Form_8960/f8960_out.txt\n",
    );
    // The working text itself is left as typed.
    expect(t.editor.text).toBe(text);
  });

  it("runs by the OpenTaxSolver folder where more of the names are found there, as Compute tax does", async () => {
    const t = setUp();
    t.editor.filePath = "/home/ada/tax/CA_540.txt";
    t.editor.form = CA;
    t.type("FederalReturn: tax_form_files/US_1040/fed_out.txt\n");
    t.timers.pass(300);
    await t.answer(t.host.next(), {
      ots_folder: "/ots",
      paths: [{ path: "/home/ada/tax/tax_form_files/US_1040/fed_out.txt", found: false }],
      in_ots_folder: [{ path: "/ots/tax_form_files/US_1040/fed_out.txt", found: true }],
    });
    expect(t.runs()[0].args.content).toBe("FederalReturn: /ots/tax_form_files/US_1040/fed_out.txt\n");
  });

  it("reads the output beside the return as the saved run when this session has none", async () => {
    const t = setUp();
    t.editor.filePath = "/r/US_1040.txt";
    t.type("L1a 9 ;\n");
    t.timers.pass(300);
    await settle();
    await t.answer(t.runs()[0], refund("90.00"));
    const read = t.host.next();
    expect(read.args).toEqual({ path: "/r/US_1040_out.txt" });
    await read.answer({ content: "L35a = 100.00\n" });
    expect(t.store.getState().change).toBe("−10.00 since the last saved run");
  });

  it("draws again only when what the badge shows changes, not at each keystroke nor for each text computed", async () => {
    const t = setUp(refund("100.00").output_text);
    let draws = 0;
    t.store.subscribe(() => draws++);
    const bad = { status_code: 1, stdout: "Bad float 'x', reading L1a\n", stderr: "", output_path: null, output_text: null };
    // Each text typed in three keystrokes: the figure goes at the first, then the answer comes.
    const answers = [
      ["L1a 1 ;\n", refund("5.00"), 1],
      ["L1a 2 ;\n", refund("5.00"), 3],
      ["L1a x ;\n", bad, 5],
      ["L1a y ;\n", bad, 7],
    ] as const;
    for (const [at, [text, answer, drawn]] of answers.entries()) {
      t.type(`${text} `);
      t.type(`${text}  `);
      t.type(text);
      t.timers.pass(300);
      await t.answer(t.runs()[at], answer);
      expect([text, draws]).toEqual([text, drawn]);
      expect(t.store.getState().text).toBe(text);
    }
    // A run whose answer shows as the badge already does draws nothing.
    t.store.edited();
    t.timers.pass(300);
    await t.answer(t.runs()[4], bad);
    expect(draws).toBe(7);
  });

  it("drops a figure of another form", async () => {
    const t = setUp();
    t.type("A");
    t.timers.pass(300);
    t.editor.form = CA;
    await t.answer(t.runs()[0], refund("1.00"));
    expect(t.store.getState().figure).toBeNull();
  });
});
