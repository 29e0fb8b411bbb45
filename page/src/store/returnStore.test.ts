import { describe, expect, it, vi } from "vitest";
import { findForm } from "../model/catalogue";
import { statusText } from "../model/returnForms";
import { parseRunRecords, serializeRunRecords, type RunRecord } from "../model/runRecords";
import { parseTemplate } from "../model/template";
import { CommandFailure } from "../platform/invoke";
import { fakeHost, type FakeHost, type FakeRequest } from "../testing/fakeHost";
import { ReturnStore, type ReturnEditor } from "./returnStore";

// A made-up disk and made-up solvers that read each other's outputs through the
// links named in their files, behind the fake host, as the real host would answer.

const TITLES: Record<string, string> = {
  "us-1040": "US Federal 1040 Tax Form - 2025",
  "form-8960": "2025 Form 8960 - Net Investment Income Tax",
  "ca-540": "CA State Tax Form 540 - 2025 - California",
};

// Blank forms: two name their links as the catalogue does, California as the shipped copy does.
const TEMPLATES: Record<string, string> = {
  "us-1040": `Title:  ${TITLES["us-1040"]}\nYour_First_Name:\nL1 ;\nL25 ;\nD6 ;\nForm8960FileName:    { Form 8960 output, if any }\n`,
  "form-8960": `Title:  ${TITLES["form-8960"]}\nForm1040FileName:\nL5 ;\n`,
  "ca-540": `Title:  ${TITLES["ca-540"]}\nFederalReturn:    { File-name of the federal return output file }\nL71 ;\n`,
};

interface DiskFile {
  text: string;
  mtime: number;
}

type Solver = (input: string, read: (path: string) => string | undefined) => string | { failure: string };

const value = (text: string | undefined, key: string): number => Number(new RegExp(`^${key}\\s*=\\s*(\\S+)`, "m").exec(text ?? "")?.[1] ?? 0);
const link = (input: string, key: string): string => new RegExp(`^${key}\\s+(\\S+)`, "m").exec(input)?.[1] ?? "";
const amount = (input: string, key: string): number => Number(new RegExp(`^${key}\\s+([^;\\s]+)`, "m").exec(input)?.[1] ?? 0);

// The federal form adds the 8960 tax it reads to its own; the 8960 takes 3.8% of the
// federal income; California reads the federal income. Together they settle in three rounds.
const SOLVERS: Record<string, Solver> = {
  taxsolve_US_1040_2025: (input, read) => {
    const income = amount(input, "L1");
    const niit = value(read(link(input, "Form8960FileName:")), "L17");
    const overpaid = (amount(input, "L25") - income / 10 - niit).toFixed(2);
    return `L11 = ${income.toFixed(2)}\nL24 = ${(income / 10 + niit).toFixed(2)}\nL34 = ${overpaid}\nL35a = ${overpaid}\n`;
  },
  taxsolve_f8960_2025: (input, read) => {
    const federal = read(link(input, "Form1040FileName:"));
    if (federal === undefined) return { failure: "Could not open federal output file." };
    return `L17 = ${(value(federal, "L11") * 0.038).toFixed(2)}\n`;
  },
  taxsolve_CA_540_2025: (input, read) => {
    if (/^L1\s+abc/m.test(input)) return { failure: "Bad float 'abc', reading L1" };
    const federal = read(link(input, "FileName"));
    if (federal === undefined) return { failure: "Could not open federal output file." };
    const overpaid = (amount(input, "L71") - value(federal, "L11") / 20).toFixed(2);
    return `L17 = ${value(federal, "L11").toFixed(2)}\nL97 = ${overpaid}\nL115 = ${overpaid}\n`;
  },
};

const US = "/r/US_1040.txt";
const F8960 = "/r/Form_8960.txt";
const CA = "/r/CA_540.txt";

function returnFolder(): Map<string, DiskFile> {
  return new Map([
    [US, { text: `Title: ${TITLES["us-1040"]}\nL1 50000 ;\nL25 7000 ;\nForm8960FileName: /r/Form_8960_out.txt\n`, mtime: 1 }],
    [F8960, { text: `Title: ${TITLES["form-8960"]} - Ada\nForm1040FileName: US_1040_out.txt\n`, mtime: 1 }],
    [CA, { text: `Title: ${TITLES["ca-540"]}\nFileName /r/US_1040_out.txt\nL71 3000 ;\n`, mtime: 1 }],
    ["/r/notes.txt", { text: "Things to do\n", mtime: 1 }],
  ]);
}

class Failure {
  constructor(
    readonly text: string,
    readonly code = "failed",
  ) {}
}

// A file's stamp in this made-up disk: its time, which every write changes.
const stampOf = (file: DiskFile | undefined) => (file ? `t${file.mtime}` : null);

function world(disk = returnFolder(), solvers = SOLVERS) {
  const host = fakeHost();
  let clock = 10;
  const runs: string[] = [];
  const write = (path: string, text: string) => disk.set(path, { text, mtime: ++clock });
  const respond = (r: FakeRequest): unknown => {
    const args = r.args as Record<string, string>;
    switch (r.command) {
      case "read_template": {
        const form = ["us-1040", "form-8960", "ca-540"].map((id) => findForm(id)).find((f) => f.templatePath === args.templatePath);
        return form ? { content: TEMPLATES[form.id] } : new Failure("Could not read template: No such file or directory (os error 2)");
      }
      case "read_text_file": {
        const file = disk.get(args.path);
        const most = (r.args as { maxBytes?: number }).maxBytes;
        if (file && most !== undefined && file.text.length > most) return new Failure(`${args.path} is too large.`, "too_large");
        return file ? { content: file.text, stamp: stampOf(file) } : new Failure(`Could not read file ${args.path}: No such file or directory (os error 2)`);
      }
      case "create_text_files": {
        // As the host does: all or none, each only where nothing has its name.
        const { folder, files } = r.args as { folder: string; files: { name: string; content: string }[] };
        const taken = files.find((file) => disk.has(`${folder}/${file.name}`));
        if (taken) return new Failure(`${taken.name} is already in ${folder}.`, "exists");
        for (const file of files) write(`${folder}/${file.name}`, file.content);
        return { created: files.length };
      }
      case "write_text_file":
        write(args.path, args.content);
        return { path: args.path };
      case "list_return_folder": {
        const files = [...disk.keys()]
          .filter((path) => path.startsWith(`${args.folder}/`) && path.endsWith(".txt"))
          .sort()
          .map((path) => ({
            name: path.slice(args.folder.length + 1),
            first_line: disk.get(path)!.text.split("\n")[0],
            modified: disk.get(path)!.mtime,
            output_modified: disk.get(path.replace(/\.txt$/, "_out.txt"))?.mtime ?? null,
          }));
        return { files };
      }
      case "look_for_files": {
        const look = (path: string) => ({ path, found: disk.has(path) });
        const { paths, inOtsFolder } = r.args as { paths: string[]; inOtsFolder: string[] };
        return { ots_folder: "/ots", paths: paths.map(look), in_ots_folder: inOtsFolder.map((name) => look(`/ots/${name}`)) };
      }
      case "run_solver_on_file": {
        // As the host does, a file that already holds the text is not written again, and a file
        // that needs the text is written only over the version expected.
        if (disk.get(args.path)?.text !== args.content) {
          if (args.expectedStamp !== undefined && stampOf(disk.get(args.path)) !== args.expectedStamp)
            return new Failure(`${args.path} was changed by another program since you opened it.`, "changed");
          write(args.path, args.content);
        }
        const fileStamp = stampOf(disk.get(args.path))!;
        runs.push(args.path);
        const runFolder = args.runIn === "otsFolder" ? "/ots" : "/r";
        const outcome = solvers[args.solverName](args.content, (path) => disk.get(path.startsWith("/") ? path : `${runFolder}/${path}`)?.text);
        if (typeof outcome !== "string")
          return { status_code: 1, stdout: outcome.failure, stderr: "", output_path: null, output_text: null, file_stamp: fileStamp };
        const output = args.path.replace(/\.txt$/, "_out.txt");
        write(output, outcome);
        // As the solvers do, an ERROR line goes to standard output too, and the run still exits 0.
        const printed = outcome.split("\n").filter((line) => line.startsWith("ERROR")).join("\n");
        return { status_code: 0, stdout: printed, stderr: "", output_path: output, output_text: outcome, file_stamp: fileStamp };
      }
      case "stop_solver":
        return { stopped: true };
    }
    return new Failure(`Command ${r.command} not found`);
  };
  const answer = (r: FakeRequest) => {
    const reply = respond(r);
    return reply instanceof Failure ? r.fail(new CommandFailure(reply.text, reply.code)) : r.answer(reply);
  };
  /** Answers every request until the action ends, or until `hold` picks one, which is left open and returned. */
  const drive = async (action: Promise<unknown>, hold?: (r: FakeRequest) => boolean): Promise<FakeRequest | undefined> => {
    let done = false;
    void action.finally(() => (done = true));
    while (!done) {
      if (host.pending() === 0) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        continue;
      }
      const request = host.next();
      if (hold?.(request)) return request;
      await answer(request);
    }
    return undefined;
  };
  return { host, disk, runs, drive, answer, write };
}

function editorOn(w: { disk: Map<string, DiskFile>; write: (path: string, text: string) => void }, filePath = US) {
  const editor = {
    text: w.disk.get(filePath)?.text ?? "",
    edited: false,
    open: () => ({ otsRoot: "__bundled__", filePath, text: editor.text, edited: editor.edited, stamp: stampOf(w.disk.get(filePath)) }),
    save: vi.fn(async () => {
      w.write(filePath, editor.text);
      editor.edited = false;
      return true;
    }),
    openFile: vi.fn(async (_path: string) => {}),
  };
  return editor satisfies ReturnEditor;
}

const statuses = (store: ReturnStore) => Object.fromEntries(store.getState().rows.map((row) => [row.name, statusText(row.status)]));
const runNames = (runs: string[]) => runs.map((path) => path.slice(3));

describe("the Return view's folder", () => {
  it("lists the form files it recognises by title, with statuses and figures", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.refresh());
    expect(store.getState().folder).toBe("/r");
    expect(statuses(store)).toEqual({ "CA_540.txt": "Not computed yet", "Form_8960.txt": "Not computed yet", "US_1040.txt": "Not computed yet" });
  });

  it("shows a failed run of the editor's Compute tax in the form's status while the file holds what failed, until a good run", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, editorOn(w));
    const failing = w.disk.get(CA)!.text;
    await store.noteRun(CA, { statusCode: 1, stdout: "Bad float 'abc', reading L71\n", stderr: "", outputPath: null, outputText: null }, failing, "ca-540");
    await w.drive(store.refresh());
    expect(statuses(store)["CA_540.txt"]).toBe("Failed: Bad float 'abc', reading L71");
    // The way to the field the reason names.
    expect(store.getState().rows.find((row) => row.name === "CA_540.txt")!.place).toMatchObject({ fieldId: "2:L71" });
    // Mended and saved, not yet computed: the failure was of the text it no longer holds.
    w.write(CA, failing.replace("L71 3000", "L71 3100"));
    await w.drive(store.refresh());
    expect(statuses(store)["CA_540.txt"]).toBe("Not computed yet");
    w.write(CA, failing);
    await w.drive(store.refresh());
    expect(statuses(store)["CA_540.txt"]).toBe("Failed: Bad float 'abc', reading L71");
    await w.drive(store.noteRun(CA, { statusCode: 0, stdout: "", stderr: "", outputPath: "/r/CA_540_out.txt", outputText: "" }, failing, "ca-540"));
    await w.drive(store.refresh());
    expect(statuses(store)["CA_540.txt"]).toBe("Not computed yet");
  });

  it("takes a Compute tax that printed an ERROR line and exited 0 for a failure, and the forms reading its output say so", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.computeAll());
    const error = "ERROR: Could not open f8949 spreadsheet file 'trades.csv' for reading.";
    w.write("/r/US_1040_out.txt", `${error}\nL11 = 0.00\nL34 = 9999.00\nL35a = 9999.00\n`);
    await store.noteRun(US, { statusCode: 0, stdout: `${error}\n`, stderr: "", outputPath: "/r/US_1040_out.txt", outputText: w.disk.get("/r/US_1040_out.txt")!.text }, w.disk.get(US)!.text, "us-1040");
    await w.drive(store.refresh());
    expect(statuses(store)).toEqual({
      "CA_540.txt": "Reads the output of US 1040, whose last run failed",
      "Form_8960.txt": "Reads the output of US 1040, whose last run failed",
      "US_1040.txt": `Failed: ${error}`,
    });
    // Neither the failed form's figure nor one computed from it shows, in its row or above the rows.
    const figures = Object.fromEntries(store.getState().rows.map((row) => [row.name, row.figures.length]));
    expect(figures).toEqual({ "CA_540.txt": 0, "Form_8960.txt": 0, "US_1040.txt": 0 });
    expect(store.getState().figures).toEqual([]);
    // Its output text stays for the user to read.
    expect(store.getState().rows.find((row) => row.name === "US_1040.txt")!.output?.text).toContain(error);
  });

  it("still shows a failure after a restart, from what it kept, until the file changes or a good run", async () => {
    let kept = "";
    const memory = { read: () => parseRunRecords(kept), write: (records: ReadonlyMap<string, RunRecord>) => (kept = serializeRunRecords(records)) };
    const w = world();
    const failing = w.disk.get(CA)!.text;
    await new ReturnStore(w.host.client, editorOn(w), memory).noteRun(
      CA,
      { statusCode: 1, stdout: "Bad float 'abc', reading L71\n", stderr: "", outputPath: null, outputText: null },
      failing,
      "ca-540",
    );
    const restarted = new ReturnStore(w.host.client, editorOn(w), memory);
    await w.drive(restarted.refresh());
    expect(statuses(restarted)["CA_540.txt"]).toBe("Failed: Bad float 'abc', reading L71");
    w.write(CA, failing.replace("L71 3000", "L71 3100"));
    const mended = new ReturnStore(w.host.client, editorOn(w), memory);
    await w.drive(mended.refresh());
    expect(statuses(mended)["CA_540.txt"]).toBe("Not computed yet");
    await w.drive(mended.noteRun(CA, { statusCode: 0, stdout: "", stderr: "", outputPath: "/r/CA_540_out.txt", outputText: "" }, failing, "ca-540"));
    expect(parseRunRecords(kept).get(CA)?.failure).toBe("");
  });

  it("marks a form out of date only when an output it read now holds something else", async () => {
    const w = world();
    const editor = editorOn(w);
    const store = new ReturnStore(w.host.client, editor);
    await w.drive(store.computeAll());
    // Compute tax on the US 1040 again with no change: a newer output, the same figures.
    const run = async () => {
      await w.drive(w.host.client.runSolverOnFile("__bundled__", "taxsolve_US_1040_2025", US, editor.text));
      const output = w.disk.get("/r/US_1040_out.txt")!.text;
      await w.drive(store.noteRun(US, { statusCode: 0, stdout: "", stderr: "", outputPath: "/r/US_1040_out.txt", outputText: output }, editor.text, "us-1040"));
      await w.drive(store.refresh());
    };
    await run();
    expect(w.disk.get("/r/US_1040_out.txt")!.mtime).toBeGreaterThan(w.disk.get("/r/CA_540_out.txt")!.mtime);
    expect(statuses(store)).toEqual({ "CA_540.txt": "Computed", "Form_8960.txt": "Computed", "US_1040.txt": "Computed" });
    // A change that reaches the output does mark the forms reading it.
    editor.text = editor.text.replace("L1 50000", "L1 60000");
    await run();
    expect(statuses(store)).toEqual({
      "CA_540.txt": "Computed before US 1040 changed",
      "Form_8960.txt": "Computed before US 1040 changed",
      // What it read of Form 8960 is as it was.
      "US_1040.txt": "Computed",
    });
  });

  it("keeps the figures above the rows the rows' own: a later failed run takes its figure away from both", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.computeAll());
    expect(store.getState().figures.map((figure) => figure.form)).toEqual(["US 1040", "California 540"]);
    await store.noteRun(CA, { statusCode: 1, stdout: "Bad float 'abc', reading L71\n", stderr: "", outputPath: null, outputText: null }, w.disk.get(CA)!.text, "ca-540");
    await w.drive(store.refresh());
    expect(store.getState().figures.map((figure) => figure.form)).toEqual(["US 1040"]);
    expect(store.getState().rows.find((row) => row.name === "CA_540.txt")!.figures).toEqual([]);
  });

  it("counts OpenTaxSolver's blank templates and examples as no form of the return", async () => {
    // A return kept where OpenTaxSolver keeps its own: the template and an example lie beside it.
    const folder = "/ots/tax_form_files/US_1040";
    const disk = new Map<string, DiskFile>([
      [`${folder}/US_1040_template.txt`, { text: TEMPLATES["us-1040"], mtime: 1 }],
      [`${folder}/example_1040.txt`, { text: `Title: ${TITLES["us-1040"]} -- EXAMPLE\nL1 100 ;\n`, mtime: 1 }],
      [`${folder}/mine.txt`, { text: `Title: ${TITLES["us-1040"]}\nL1 50000 ;\n`, mtime: 1 }],
    ]);
    const w = world(disk);
    const editor = editorOn(w, `${folder}/mine.txt`);
    const store = new ReturnStore(w.host.client, { ...editor, open: () => ({ ...editor.open(), otsRoot: "/ots" }) });
    await w.drive(store.refresh());
    expect(statuses(store)).toEqual({ "mine.txt": "Not computed yet" });
    await w.drive(store.computeAll());
    expect(w.runs).toEqual([`${folder}/mine.txt`]);

    // Elsewhere, a copy named as a template is none either.
    const w2 = world();
    w2.disk.set("/r/CA_540_2025_template.txt", { text: TEMPLATES["ca-540"], mtime: 1 });
    const elsewhere = new ReturnStore(w2.host.client, editorOn(w2));
    await w2.drive(elsewhere.refresh());
    expect(Object.keys(statuses(elsewhere))).toEqual(["US_1040.txt", "Form_8960.txt", "CA_540.txt"]);
  });

  it("says which file a form names that is missing", async () => {
    const w = world();
    w.disk.delete(US);
    w.disk.delete(F8960);
    const store = new ReturnStore(w.host.client, editorOn(w, CA));
    await w.drive(store.refresh());
    expect(statuses(store)).toEqual({ "CA_540.txt": "/r/US_1040_out.txt is missing" });
  });
});

describe("Compute all", () => {
  it("computes forms read by others first, goes round a loop until it settles, and ends with the return's figures", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, editorOn(w));
    const progress: string[] = [];
    store.subscribe(() => {
      const line = store.getState().progress;
      if (line !== "" && progress[progress.length - 1] !== line) progress.push(line);
    });
    await w.drive(store.computeAll());
    // Round 1 takes 8960 as nothing, round 2 adds its tax, round 3 changes nothing.
    expect(runNames(w.runs)).toEqual(["US_1040.txt", "Form_8960.txt", "US_1040.txt", "Form_8960.txt", "US_1040.txt", "Form_8960.txt", "CA_540.txt"]);
    expect(progress).toEqual([
      "Computing US 1040, 1 of 3",
      "Computing Form 8960, 2 of 3",
      "Computing US 1040, 1 of 3 (round 2)",
      "Computing Form 8960, 2 of 3 (round 2)",
      "Computing US 1040, 1 of 3 (round 3)",
      "Computing Form 8960, 2 of 3 (round 3)",
      "Computing California 540, 3 of 3",
    ]);
    const state = store.getState();
    expect(state.outcome).toBe("Computed 3 forms.");
    expect(state.notes).toEqual([]);
    expect(w.disk.get("/r/US_1040_out.txt")!.text).toContain("L24 = 6900.00"); // 5000 + 3.8% of 50000
    expect(state.figures).toEqual([
      { form: "US 1040", caption: "Refund", amount: "100.00" },
      { form: "California 540", caption: "Refund", amount: "500.00" },
    ]);
    expect(statuses(store)).toEqual({ "CA_540.txt": "Computed", "Form_8960.txt": "Computed", "US_1040.txt": "Computed" });
    expect(state.running).toBe(false);
    expect(state.progress).toBe("");
  });

  it("saves the open form's edits first, then marks the forms that read an edited form until computed again", async () => {
    const w = world();
    const editor = editorOn(w);
    const store = new ReturnStore(w.host.client, editor);
    await w.drive(store.computeAll());

    editor.text = editor.text.replace("L1 50000", "L1 60000");
    editor.edited = true;
    await w.drive(store.refresh());
    expect(statuses(store)).toEqual({
      "CA_540.txt": "Computed before US 1040 changed",
      "Form_8960.txt": "Computed before US 1040 changed",
      "US_1040.txt": "Edited since computed",
    });

    await w.drive(store.computeAll());
    expect(editor.save).toHaveBeenCalledTimes(1);
    expect(w.disk.get(US)!.text).toContain("L1 60000");
    expect(w.disk.get("/r/CA_540_out.txt")!.text).toContain("L17 = 60000.00");
    expect(statuses(store)).toEqual({ "CA_540.txt": "Computed", "Form_8960.txt": "Computed", "US_1040.txt": "Computed" });
  });

  it("does not start when the open form's changes are not saved", async () => {
    const w = world();
    const editor = editorOn(w);
    editor.edited = true;
    editor.save.mockResolvedValueOnce(false);
    const store = new ReturnStore(w.host.client, editor);
    await w.drive(store.computeAll());
    expect(w.runs).toEqual([]);
    expect(store.getState().outcome).toBe("Compute all did not start: the open form's changes were not saved.");
  });

  it("ends at a failing form with the solver's reason, leaving the forms after it", async () => {
    const w = world();
    w.disk.get(CA)!.text = w.disk.get(CA)!.text.replace("L71 3000", "L1 abc ;\nL71 3000");
    const solvers = { ...SOLVERS, taxsolve_US_1040_2025: () => ({ failure: "ERROR1: Found 'L3' when expecting 'L2'" }) };
    const w2 = world(w.disk, solvers);
    const store = new ReturnStore(w2.host.client, editorOn(w2));
    await w2.drive(store.computeAll());
    expect(runNames(w2.runs)).toEqual(["US_1040.txt"]);
    expect(store.getState().outcome).toBe(
      "US 1040 failed: ERROR1: Found 'L3' when expecting 'L2' The forms after it were not computed.",
    );
    expect(store.getState().figures).toEqual([]);
    expect(statuses(store)["US_1040.txt"]).toBe("Failed: ERROR1: Found 'L3' when expecting 'L2'");

    // The failure is the state form's own once the federal forms compute.
    const w3 = world(w.disk);
    const again = new ReturnStore(w3.host.client, editorOn(w3));
    await w3.drive(again.computeAll());
    expect(statuses(again)).toEqual({ "CA_540.txt": "Failed: Bad float 'abc', reading L1", "Form_8960.txt": "Computed", "US_1040.txt": "Computed" });
  });

  it("ends at a form whose solver printed an ERROR line and exited 0, as at any failure", async () => {
    const error = "ERROR: Could not open f8949 spreadsheet file 'trades.csv' for reading.";
    const solvers = { ...SOLVERS, taxsolve_US_1040_2025: () => `${error}\nL11 = 0.00\nL34 = 2240.88\nL35a = 2240.88\n` };
    const w = world(returnFolder(), solvers);
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.computeAll());
    expect(runNames(w.runs)).toEqual(["US_1040.txt"]);
    expect(store.getState().outcome).toBe(`US 1040 failed: ${error} The forms after it were not computed.`);
    expect(statuses(store)["US_1040.txt"]).toBe(`Failed: ${error}`);
    expect(store.getState().figures).toEqual([]);
  });

  it("shows a form file that another program changed while it ran as the file now is", async () => {
    const disk = returnFolder();
    const solvers = {
      ...SOLVERS,
      taxsolve_US_1040_2025: () => {
        disk.set(CA, { text: disk.get(CA)!.text.replace("/r/US_1040_out.txt", "/r/Federal_out.txt"), mtime: 50 });
        return { failure: "ERROR1: Found 'L3' when expecting 'L2'" };
      },
    };
    const w = world(disk, solvers);
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.computeAll());
    expect(statuses(store)).toEqual({
      "CA_540.txt": "/r/Federal_out.txt is missing",
      "Form_8960.txt": "Reads the output of US 1040, whose last run failed",
      "US_1040.txt": "Failed: ERROR1: Found 'L3' when expecting 'L2'",
    });
  });

  describe("a form another program edits while the chain runs", () => {
    // California is edited as the federal form computes, after the chain read it.
    const THEIRS = `Title: ${TITLES["ca-540"]}\nFileName /r/US_1040_out.txt\nL71 3500 ;\n`;
    function editedDuringTheChain() {
      const disk = returnFolder();
      const solvers = {
        ...SOLVERS,
        taxsolve_US_1040_2025: (input: string, read: (path: string) => string | undefined) => {
          if (disk.get(CA)!.text !== THEIRS) disk.set(CA, { text: THEIRS, mtime: 90 });
          return SOLVERS.taxsolve_US_1040_2025(input, read);
        },
      };
      const w = world(disk, solvers);
      // The chain read California before its edit: each run of it writes that text back, as before the stamp.
      w.disk.set(CA, { text: w.disk.get(CA)!.text.replace("L71 3000 ;", "L71 3000 ;\n"), mtime: 2 });
      const asked: string[] = [];
      const editor = { ...editorOn(w), askChanged: vi.fn(async (name: string) => (asked.push(name), answer)) };
      let answer: "reload" | "overwrite" | "cancel" = "cancel";
      const store = new ReturnStore(w.host.client, editor);
      return { w, store, asked, answerWith: (choice: typeof answer) => (answer = choice) };
    }

    it.each([
      ["cancel", THEIRS, "CA_540.txt was changed by another program and was left as it is. The forms after it were not computed."],
      ["reload", THEIRS, "Computed 3 forms."],
    ] as const)("is not written over; the user is asked as a save asks, and %s keeps their edit", async (choice, text, outcome) => {
      const { w, store, asked, answerWith } = editedDuringTheChain();
      answerWith(choice);
      await w.drive(store.computeAll());
      expect(asked).toEqual(["CA_540.txt"]);
      expect(w.disk.get(CA)!.text).toBe(text);
      expect(store.getState().outcome).toBe(outcome);
      // Reloaded, the edit is what was computed.
      if (choice === "reload") expect(w.disk.get("/r/CA_540_out.txt")!.text).toContain("L97 = 1000.00");
      else expect(w.disk.has("/r/CA_540_out.txt")).toBe(false);
    });

    it("Overwrite writes the text the chain read over the edit, on the user's word only", async () => {
      const { w, store, asked, answerWith } = editedDuringTheChain();
      answerWith("overwrite");
      await w.drive(store.computeAll());
      expect(asked).toEqual(["CA_540.txt"]);
      expect(w.disk.get(CA)!.text).toContain("L71 3000 ;");
      expect(store.getState().outcome).toBe("Computed 3 forms.");
    });

    it("every round names the version of the file on disk, which a run that writes nothing leaves as it was", async () => {
      const w = world();
      const store = new ReturnStore(w.host.client, editorOn(w));
      await w.drive(store.computeAll());
      const sent = w.host.requests.filter((r) => r.command === "run_solver_on_file" && r.args.path === US).map((r) => r.args.expectedStamp);
      expect(sent).toEqual(["t1", "t1", "t1"]);
    });
  });

  it("Stop in the middle ends the chain: the stopped form and those after it are not computed", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, editorOn(w));
    const action = store.computeAll();
    const held = await w.drive(action, (r) => r.command === "run_solver_on_file" && r.args.path === F8960);
    expect(held).toBeDefined();
    expect(store.getState().progress).toBe("Computing Form 8960, 2 of 3");
    const stopping = store.stop();
    const stopRequest = w.host.requests.find((r) => r.command === "stop_solver")!;
    await stopRequest.answer({ stopped: true });
    await stopping;
    await held!.fail("Solver was stopped.");
    await w.drive(action);
    expect(runNames(w.runs)).toEqual(["US_1040.txt"]);
    expect(store.getState().outcome).toBe("Stopped: the forms after the stopped one were not computed.");
    expect(store.getState().running).toBe(false);
    expect(statuses(store)["CA_540.txt"]).toBe("Not computed yet");
  });

  it("runs each form in the folder where the names it holds resolve, as Compute tax does", async () => {
    const disk = returnFolder();
    // The state form names the federal output relative to the OpenTaxSolver folder, where a copy is.
    disk.set(CA, { text: disk.get(CA)!.text.replace("FileName /r/US_1040_out.txt", "FileName fed/US_out.txt"), mtime: 1 });
    disk.set("/ots/fed/US_out.txt", { text: "L11 = 40000.00\n", mtime: 1 });
    const w = world(disk);
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.computeAll());
    const folders = w.host.requests
      .filter((r) => r.command === "run_solver_on_file")
      .map((r) => [(r.args.path as string).slice(3), r.args.runIn ?? "returnFolder"] as const);
    expect(new Map(folders)).toEqual(
      new Map([["US_1040.txt", "returnFolder"], ["Form_8960.txt", "returnFolder"], ["CA_540.txt", "otsFolder"]]),
    );
    expect(w.disk.get("/r/CA_540_out.txt")!.text).toContain("L17 = 40000.00");
  });

  it("does not start while the editor's own run goes on", async () => {
    const w = world();
    const store = new ReturnStore(w.host.client, { ...editorOn(w), busy: () => true });
    await w.drive(store.computeAll());
    expect(w.runs).toEqual([]);
    expect(store.getState().running).toBe(false);
  });

  it("says so when a loop does not settle in five rounds", async () => {
    let count = 0;
    const solvers = { ...SOLVERS, taxsolve_f8960_2025: () => `L17 = ${++count}\n` };
    const w = world(returnFolder(), solvers);
    const store = new ReturnStore(w.host.client, editorOn(w));
    await w.drive(store.computeAll());
    expect(runNames(w.runs).filter((name) => name === "Form_8960.txt")).toHaveLength(5);
    expect(store.getState().notes).toEqual(["US 1040 and Form 8960 read each other and still changed after 5 rounds; check their figures."]);
    expect(store.getState().outcome).toBe("Computed 3 forms.");
  });
});

describe("New return", () => {
  it("copies each blank template under its plain name, linking each form to the full paths of the outputs it reads", async () => {
    const w = world(new Map());
    const editor = editorOn(w, "");
    const store = new ReturnStore(w.host.client, editor);
    await w.drive(store.newReturn("/home/ada/2025/", ["ca-540", "us-1040", "form-8960"]));
    expect([...w.disk.keys()]).toEqual(["/home/ada/2025/US_1040.txt", "/home/ada/2025/Form_8960.txt", "/home/ada/2025/CA_540.txt"]);
    const valueOf = (path: string, key: string) => parseTemplate(w.disk.get(path)!.text).find((field) => field.key === key)?.value;
    expect([
      valueOf("/home/ada/2025/US_1040.txt", "Form8960FileName:"),
      valueOf("/home/ada/2025/Form_8960.txt", "Form1040FileName:"),
      valueOf("/home/ada/2025/CA_540.txt", "FederalReturn:"),
    ]).toEqual(["/home/ada/2025/Form_8960_out.txt", "/home/ada/2025/US_1040_out.txt", "/home/ada/2025/US_1040_out.txt"]);
    // Each copy is otherwise its blank form.
    const squeezed = (text: string) => text.replace(/\s+/g, " ");
    expect(squeezed(w.disk.get("/home/ada/2025/CA_540.txt")!.text.replace("/home/ada/2025/US_1040_out.txt", ""))).toBe(squeezed(TEMPLATES["ca-540"]));
    expect(editor.openFile).toHaveBeenCalledWith("/home/ada/2025/US_1040.txt");
    expect(store.getState().outcome).toBe("Started a return of 3 forms in /home/ada/2025.");
  });

  it("Start from last year shows each form's changes from last year's file before writing, and writes the picked ones", async () => {
    const last = (title: string) => title.replace("2025", "2024");
    const w = world(
      new Map([
        [
          "/old/US_1040_2024.txt",
          { text: `Title: ${last(TITLES["us-1040"])}\nYour_First_Name: Ada\nL1 41000 ;\nL25 3000 ;\nD6 /older/US_1040_2023_out.txt ;\nForm8960FileName: /old/Form_8960_2024_out.txt\n`, mtime: 1 },
        ],
        ["/old/US_1040_2024_out.txt", { text: "L11 = 41000.00\n", mtime: 2 }],
        ["/old/CA_540_2024.txt", { text: `Title: ${last(TITLES["ca-540"])}\nFederalReturn: /old/US_1040_2024_out.txt\nL71 900 ;\n`, mtime: 1 }],
      ]),
    );
    const editor = editorOn(w, "");
    const store = new ReturnStore(w.host.client, editor);
    const asked: { path: string; changes: [string, string, string, boolean][] }[] = [];
    store.subscribe(() => {
      const question = store.getState().carry;
      if (question === null || asked.some((a) => a.path === question.path)) return;
      asked.push({ path: question.path, changes: question.changes.map((c) => [c.key, c.before, c.after, c.carries]) });
      // Nothing is written while the user looks.
      expect([...w.disk.keys()].filter((path) => path.startsWith("/new/"))).toEqual([]);
      expect(question.lastYear).toBe(true);
      // The federal form takes what carries by default; the state form takes nothing.
      const picked = new Set(question.changes.filter((c) => c.carries).map((c) => c.lineIndex));
      queueMicrotask(() => store.answerCarry(question.path.includes("US") ? picked : null));
    });
    await w.drive(store.newReturn("/new", ["us-1040", "ca-540", "form-8960"], "/old/"));
    expect(asked).toEqual([
      {
        path: "/old/US_1040_2024.txt",
        changes: [
          ["Your_First_Name:", "", "Ada", true],
          ["L1", "", "41000", false],
          ["L25", "", "3000", false],
          // Last year's own output, in place of the one its D6 named: the solver figures the carry-over from it.
          ["D6", "", "/old/US_1040_2024_out.txt", true],
          ["Form8960FileName:", "/new/Form_8960_out.txt", "/old/Form_8960_2024_out.txt", false],
        ],
      },
      { path: "/old/CA_540_2024.txt", changes: [["FederalReturn:", "/new/US_1040_out.txt", "/old/US_1040_2024_out.txt", false], ["L71", "", "900", false]] },
    ]);
    const valueOf = (path: string, key: string) => parseTemplate(w.disk.get(path)!.text).find((field) => field.key === key)?.value;
    expect(["Your_First_Name:", "L1", "D6", "Form8960FileName:"].map((key) => valueOf("/new/US_1040.txt", key))).toEqual([
      "Ada",
      "",
      "/old/US_1040_2024_out.txt",
      "/new/Form_8960_out.txt",
    ]);
    expect([valueOf("/new/CA_540.txt", "L71"), valueOf("/new/CA_540.txt", "FederalReturn:")]).toEqual(["", "/new/US_1040_out.txt"]);
    expect(store.getState().outcome).toBe(
      "Started a return of 3 forms in /new. Last year's values went into 1 of them. " +
        `Found last year's ${findForm("us-1040").title} (US_1040_2024.txt), ${findForm("ca-540").title} (CA_540_2024.txt). ` +
        `Not found in last year's folder: ${findForm("form-8960").title}. ` +
        "Line D6 names last year's federal output (/old/US_1040_2024_out.txt), so the solver figures the loss carry-over from it.",
    );
    expect(editor.openFile).toHaveBeenCalledWith("/new/US_1040.txt");
  });

  it("Start from last year's folder choosers each say which folder they ask for", async () => {
    const w = world(new Map());
    const store = new ReturnStore(w.host.client, editorOn(w, ""));
    const starting = store.startFromLastYearInChosenFolders(["us-1040"]);
    const asked: unknown[] = [];
    const choose = (r: FakeRequest) => r.command === "choose_path";
    for (const path of ["/new", null]) {
      const request = (await w.drive(starting, choose))!;
      asked.push(request.args);
      await request.answer({ path });
    }
    await w.drive(starting);
    expect(asked).toEqual([
      { purpose: "folder", startPath: "~/", title: "Empty folder for this year's return" },
      { purpose: "folder", startPath: "/new", title: "Last year's return folder" },
    ]);
  });

  it("Start from last year leaves D6 alone when last year's federal return left no output", async () => {
    const w = world(new Map([["/old/fed.txt", { text: `Title: ${TITLES["us-1040"].replace("2025", "2024")}\nYour_First_Name: Ada\n`, mtime: 1 }]]));
    const store = new ReturnStore(w.host.client, editorOn(w, ""));
    store.subscribe(() => {
      const question = store.getState().carry;
      if (question === null) return;
      expect(question.changes.map((c) => c.key)).toEqual(["Your_First_Name:"]);
      queueMicrotask(() => store.answerCarry(new Set(question.changes.map((c) => c.lineIndex))));
    });
    await w.drive(store.newReturn("/new", ["us-1040"], "/old"));
    expect(parseTemplate(w.disk.get("/new/US_1040.txt")!.text).find((field) => field.key === "D6")?.value).toBe("");
    expect(store.getState().outcome).toBe(
      `Started a return of 1 forms in /new. Last year's values went into 1 of them. Found last year's ${findForm("us-1040").title} (fed.txt).`,
    );
  });

  it("writes nothing into a folder that already holds one of the names", async () => {
    const w = world(new Map([["/r/CA_540.txt", { text: "mine", mtime: 1 }]]));
    const editor = editorOn(w, "");
    const store = new ReturnStore(w.host.client, editor);
    await w.drive(store.newReturn("/r", ["us-1040", "ca-540"]));
    expect([...w.disk.keys()]).toEqual(["/r/CA_540.txt"]);
    expect(store.getState().outcome).toBe("CA_540.txt already in /r: nothing was written. Choose an empty folder.");
    expect(editor.openFile).not.toHaveBeenCalled();
  });

  // A name taken after the folder was listed (by another program, or a link planted there): the
  // forms go to the host in one request, made all or none, and New return says what stopped it.
  it("makes every form in one request and leaves nothing when the host refuses a name taken since the listing", async () => {
    const w = world(new Map());
    const editor = editorOn(w, "");
    const store = new ReturnStore(w.host.client, editor);
    const creating = await w.drive(store.newReturn("/r", ["us-1040", "form-8960", "ca-540"]), (r) => r.command === "create_text_files");
    expect(creating!.args).toEqual({
      folder: "/r",
      files: [
        { name: "US_1040.txt", content: expect.stringContaining("Form8960FileName:") },
        { name: "Form_8960.txt", content: expect.any(String) },
        { name: "CA_540.txt", content: expect.any(String) },
      ],
    });
    w.disk.set("/r/Form_8960.txt", { text: "another program's", mtime: 1 });
    await w.answer(creating!);
    await w.drive(Promise.resolve());
    expect([...w.disk.keys()]).toEqual(["/r/Form_8960.txt"]);
    expect(w.disk.get("/r/Form_8960.txt")!.text).toBe("another program's");
    expect(store.getState().outcome).toBe("New return: Form_8960.txt is already in /r. Nothing was written. Choose an empty folder.");
    expect(editor.openFile).not.toHaveBeenCalled();
  });

  it("Start from last year reads last year's files only up to 4 MB and writes nothing when one is larger", async () => {
    const huge = `Title: ${TITLES["us-1040"].replace("2025", "2024")}\n${"x".repeat(4 * 1024 * 1024)}\n`;
    const w = world(new Map([["/old/US_1040_2024.txt", { text: huge, mtime: 1 }]]));
    const editor = editorOn(w, "");
    const store = new ReturnStore(w.host.client, editor);
    const reads: unknown[] = [];
    const reading = w.drive(store.newReturn("/new", ["us-1040"], "/old"), (r) => {
      if (r.command === "read_text_file") reads.push(r.args);
      return false;
    });
    await reading;
    expect(reads).toEqual([{ path: "/old/US_1040_2024.txt", maxBytes: 4 * 1024 * 1024 }]);
    expect(store.getState().outcome).toBe("Start from last year: /old/US_1040_2024.txt is too large.");
    expect([...w.disk.keys()]).toEqual(["/old/US_1040_2024.txt"]);
    expect(editor.openFile).not.toHaveBeenCalled();
  });
});
