import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import type { EditorState, LinkChecksState } from "../store/editorState";
import { FieldsView } from "./FieldsView";
import { FileLinkChecks } from "./FileLinkStatus";
import { ConfirmDialog } from "./ConfirmDialog";
import { editorStoreOn } from "../testing/editorStore";
import { parseTemplate } from "../model/template";

afterEach(cleanup);

const OTS = "/opt/OpenTaxSolver2025";
const FED = "tax_form_files/US_1040/fed_2025_out.txt";
// A state-like return naming the federal output as OpenTaxSolver's own program writes it.
const STATE = `Title:  CA Form 540 California Resident Income Tax Return 2025\nFederalReturn:  ${FED}\nL12  48000 ;\n`;
const solved = { status_code: 0, stdout: "", stderr: "", output_path: "/home/u/taxes/CA_out.txt", output_text: "L12 = 48000\n" };

function setUp(changes: Partial<EditorState> = {}) {
  let now = 0;
  return editorStoreOn(
    { templateText: STATE, savedText: STATE, filePath: "/home/u/taxes/CA.txt", ...changes },
    { now: () => (now += 5000), stored: { otsRoot: OTS, selectedFormId: "ca-540" } },
  );
}

const look = (path: string, found: boolean) => ({ path, found });
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe("computing a return that names another file", () => {
  it("runs in the OpenTaxSolver folder when the names resolve only there, without asking", async () => {
    const { host, store, state } = setUp();
    const done = store.computeTax();
    const request = host.next();
    expect([request.command, request.args]).toEqual([
      "look_for_files",
      { otsRoot: OTS, paths: [`/home/u/taxes/${FED}`], inOtsFolder: [FED] },
    ]);
    await request.answer({ ots_folder: OTS, paths: [look(`/home/u/taxes/${FED}`, false)], in_ots_folder: [look(`${OTS}/${FED}`, true)] });
    const run = host.next();
    expect([run.command, run.args]).toEqual([
      "run_solver_on_file",
      { otsRoot: OTS, solverName: "taxsolve_CA_540_2025", path: "/home/u/taxes/CA.txt", content: STATE, runIn: "otsFolder" },
    ]);
    expect(state().question).toBeNull();
    await run.answer(solved);
    await done;
    expect(state().notice).toBe("Solver completed.");
  });

  it("asks before a run with a named file missing, and runs only when the user says so", async () => {
    const { host, store, state } = setUp();
    const missing = { ots_folder: OTS, paths: [look(`/home/u/taxes/${FED}`, false)], in_ots_folder: [look(`${OTS}/${FED}`, false)] };
    let done = store.computeTax();
    await host.next().answer(missing);
    expect(state().question).toEqual({ kind: "missingLinks", missing: [`FederalReturn: /home/u/taxes/${FED}`] });
    store.answer("cancel");
    await done;
    expect(host.pending()).toBe(0);
    expect(host.requests.map((r) => r.command)).toEqual(["look_for_files"]);

    done = store.computeTax();
    await host.next().answer(missing);
    store.answer("compute");
    await settle();
    const run = host.next();
    expect(run.command).toBe("run_solver_on_file");
    expect(run.args).not.toHaveProperty("runIn");
    await run.answer(solved);
    await done;
  });

  it("does not run when the look fails, and says why", async () => {
    const { host, store, state } = setUp();
    const done = store.computeTax();
    await host.next().fail("OpenTaxSolver folder does not exist: /opt/OpenTaxSolver2025");
    await done;
    expect(state().error).toBe("Could not look for the files this return names: OpenTaxSolver folder does not exist: /opt/OpenTaxSolver2025");
    expect(host.requests.map((r) => r.command)).toEqual(["look_for_files"]);
    expect(state().busyState).toBe("idle");
  });

  it("runs at once when no line names a file", async () => {
    const text = "Title:  CA Form 540 California Resident Income Tax Return 2025\nFederalReturn:   { File-name of the federal return output file }\nL12 5 ;\n";
    const { host, store } = setUp({ templateText: text, savedText: text });
    void store.computeTax();
    expect(host.next().command).toBe("run_solver_on_file");
  });
});

describe("the look for the fields view", () => {
  it("keeps each line's status, and a full path written from it is one step to undo", async () => {
    const { host, store, state } = setUp();
    const checked = store.checkLinks();
    await host.next().answer({ ots_folder: OTS, paths: [look(`/home/u/taxes/${FED}`, false)], in_ots_folder: [look(`${OTS}/${FED}`, true)] });
    await checked;
    const field = store.fieldsOf(state().templateText).find((f) => f.key === "FederalReturn:")!;
    expect(state().linkChecks?.statuses.get(field.id)).toEqual({
      name: FED,
      status: { found: true, path: `${OTS}/${FED}`, elsewhere: null, text: `Found: ${OTS}/${FED}` },
    });
    store.writeLinkPath(field, `${OTS}/${FED}`);
    expect(state().templateText).toBe(STATE.replace(`FederalReturn:  ${FED}`, `FederalReturn:  ${OTS}/${FED}`));
    store.undo();
    expect(state().templateText).toBe(STATE);
  });

  it("writes a name given from the home folder out in full: the solver reads no \"~/\"", async () => {
    const { host, store, state } = setUp();
    const field = store.fieldsOf(state().templateText).find((f) => f.key === "FederalReturn:")!;
    const writing = store.writeLinkPath(field, "~/taxes/fed_out.txt");
    expect([host.next().command, host.next().args.paths]).toEqual(["look_for_files", ["~/taxes/fed_out.txt"]]);
    await host.next().answer({ ots_folder: OTS, paths: [look("/home/u/taxes/fed_out.txt", false)], in_ots_folder: [] });
    await writing;
    expect(state().templateText).toBe(STATE.replace(`FederalReturn:  ${FED}`, "FederalReturn:  /home/u/taxes/fed_out.txt"));
  });

  it("keeps a name written into a line apart from the typing just before it in that line", () => {
    const { store, state } = setUp();
    const field = () => store.fieldsOf(state().templateText).find((f) => f.key === "FederalReturn:")!;
    store.editField(field(), "fed.txt");
    const typed = state().templateText;
    // The store's clock stands still here: the two edits come at the same moment.
    store.writeLinkPath(field(), "fed.tsv");
    store.undo();
    expect(state().templateText).toBe(typed);
  });

  it("keeps only the answer of the latest look", async () => {
    const { host, store, state } = setUp();
    const first = store.checkLinks();
    const firstRequest = host.next();
    const second = store.checkLinks();
    const secondRequest = host.requests[1];
    await secondRequest.answer({ ots_folder: OTS, paths: [look(`/home/u/taxes/${FED}`, true)], in_ots_folder: [look(`${OTS}/${FED}`, false)] });
    await firstRequest.answer({ ots_folder: OTS, paths: [look(`/home/u/taxes/${FED}`, false)], in_ots_folder: [look(`${OTS}/${FED}`, false)] });
    await Promise.all([first, second]);
    expect([...state().linkChecks!.statuses.values()].map((s) => s.status.text)).toEqual([`Found: /home/u/taxes/${FED}`]);
  });
});

describe("the fields view and the question", () => {
  function view(checks: LinkChecksState | null, text = STATE, busy = false) {
    const fields = parseTemplate(text);
    const context = { checks, writePath: vi.fn(), choose: vi.fn(), busy };
    const shown = render(
      <FileLinkChecks.Provider value={context}>
        <FieldsView text={text} fields={fields} searchText="" onSearchChange={() => {}} onFieldChange={vi.fn()} onEntriesChange={vi.fn()} />
      </FileLinkChecks.Provider>,
    );
    return { ...shown, context, field: fields.find((f) => f.key === "FederalReturn:")! };
  }
  const statusOf = (container: Element) => container.querySelector(".file-link")?.textContent ?? null;

  it("shows where the solver will find the file, or what to do, under its line", () => {
    const id = parseTemplate(STATE).find((f) => f.key === "FederalReturn:")!.id;
    const found = { found: true, path: `${OTS}/${FED}`, elsewhere: null, text: `Found: ${OTS}/${FED}` };
    expect(statusOf(view({ key: "", statuses: new Map([[id, { name: FED, status: found }]]), failure: "" }).container)).toBe(`Found: ${OTS}/${FED}`);
    cleanup();

    const missing = {
      found: false,
      path: `/home/u/taxes/${FED}`,
      elsewhere: `${OTS}/${FED}`,
      text: `Not found where the solver will look (/home/u/taxes/${FED}); the file is at ${OTS}/${FED}.`,
    };
    const { container, context, field } = view({ key: "", statuses: new Map([[id, { name: FED, status: missing }]]), failure: "" });
    expect(statusOf(container)).toBe(`${missing.text}Write the full pathChoose the file…`);
    fireEvent.click(screen.getByText("Write the full path"));
    fireEvent.click(screen.getByText("Choose the file…"));
    expect(context.writePath).toHaveBeenCalledWith(field, `${OTS}/${FED}`);
    expect(context.choose).toHaveBeenCalledWith(field);
    cleanup();

    // The chooser is a command: it waits while another is outstanding; writing the path does not.
    view({ key: "", statuses: new Map([[id, { name: FED, status: missing }]]), failure: "" }, STATE, true);
    const held = ["Write the full path", "Choose the file…"].map((text) => screen.getByText<HTMLButtonElement>(text).disabled);
    expect(held).toEqual([false, true]);
  });

  it("claims nothing about a name the last look did not cover", () => {
    const id = parseTemplate(STATE).find((f) => f.key === "FederalReturn:")!.id;
    const found = { found: true, path: "/x/old_out.txt", elsewhere: null, text: "Found: /x/old_out.txt" };
    expect(statusOf(view({ key: "", statuses: new Map([[id, { name: "old_out.txt", status: found }]]), failure: "" }).container)).toBeNull();
    cleanup();
    expect(statusOf(view({ key: "", statuses: new Map(), failure: "OpenTaxSolver folder does not exist: /o" }).container)).toBe(
      "Could not look for this file: OpenTaxSolver folder does not exist: /o",
    );
  });

  it("lists the missing files in the question before a run", () => {
    render(<ConfirmDialog question={{ kind: "missingLinks", missing: [`FederalReturn: /home/u/taxes/${FED}`] }} onAnswer={vi.fn()} />);
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.querySelector("#dialog-text")?.textContent).toBe("The solver will not find these files that the return names. Compute anyway?");
    expect([...dialog.querySelectorAll("li")].map((li) => li.textContent)).toEqual([`FederalReturn: /home/u/taxes/${FED}`]);
    expect(document.activeElement?.textContent).toBe("Cancel");
  });
});
