import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { EditorApp } from "./EditorApp";
import { fakeHost } from "../testing/fakeHost";
import { startEditor } from "./startEditor";
import { rawEditor, rawText, typeRaw } from "../testing/rawEditor";

const PREFS = "velltax.preferences.v1";
const ANSWERS = "velltax.taxWizardAnswers.v1";
const TEMPLATE = "{ --- Income --- }\nL1  ;  { Wages }\nL2  ;  { Interest }\n{ --- Status --- }\nBlind?  no  { Answer yes or no }\n";

beforeEach(() => localStorage.clear());
afterEach(cleanup);

function start(stored: Record<string, string> = {}) {
  for (const [key, text] of Object.entries(stored)) localStorage.setItem(key, text);
  const host = fakeHost();
  // What the store held when each command went out.
  const storedAtRequest: (string | null)[][] = [];
  const client = { ...host.client };
  // The window title's flag is answered at once; its own tests are elsewhere.
  client.setUnsavedChanges = async () => ({});
  const readTemplate = client.readTemplate;
  client.readTemplate = (...args) => {
    storedAtRequest.push([localStorage.getItem(PREFS), localStorage.getItem(ANSWERS)]);
    return readTemplate(...args);
  };
  // The folder check and the look for OpenTaxSolver folders after the first frame answer here without a request to answer.
  client.findOtsFolders = () => Promise.resolve({ paths: [] });
  client.checkOtsFolder = () => Promise.resolve({ path: "", hasTemplates: true, hasBin: true, formsReady: 22 });
  const view = render(<EditorApp client={client} />);
  const button = (text: string) => screen.getByText(text).closest("button")!;
  const field = (caption: string) => screen.getByText(caption).closest("label")!.querySelector("input, select")! as HTMLInputElement;
  return { ...view, host, storedAtRequest, button, field };
}

async function startLoaded(text = TEMPLATE) {
  const app = start();
  await act(() => app.host.next().answer({ content: text }));
  return app;
}

describe("start-up", () => {
  it("writes both records with the initial values, then loads the initial form once", async () => {
    const { host, storedAtRequest, container } = start({
      [PREFS]: JSON.stringify({ otsRoot: "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM", selectedFormId: "gone", loadPath: "a.txt" }),
      [ANSWERS]: JSON.stringify({ taxYear: 2025 }),
    });
    await act(() => Promise.resolve());
    expect(host.requests.map((r) => [r.command, r.args])).toEqual([
      ["read_template", { otsRoot: "__bundled__", templatePath: "tax_form_files/US_1040/US_1040_template.txt", titlePhrase: "US Federal 1040 Tax Form - 2025" }],
    ]);
    expect(storedAtRequest).toEqual([
      ['{"otsRoot":"__bundled__","selectedFormId":"us-1040","savePath":"","loadPath":"a.txt"}', "{}"],
    ]);
    await act(() => host.next().answer({ content: TEMPLATE }));
    expect(container.querySelector(".status-banner")?.textContent).toBe("Loaded US 1040 template.");
    expect(container.querySelector(".workspace-header h2")?.textContent).toBe("Velltax tax filing wizard");
    // The questionnaire comes in a script of its own, a moment after its tab shows.
    await waitFor(() => expect(container.querySelector(".wizard-view")).not.toBeNull());
    // The picker says what each form is for.
    expect(container.querySelector('option[value="form-2210"]')?.textContent).toBe("Form 2210 — Underpayment of estimated tax penalty");
  });

  it("sends the start-up load before the first draw, and the first draw shows a reply that came meanwhile", async () => {
    localStorage.setItem(PREFS, JSON.stringify({ otsRoot: "/Users/kestrel/Downloads/OpenTaxSolver2025_23.06_MacM" }));
    const host = fakeHost();
    const client = { ...host.client, setUnsavedChanges: async () => ({}) };
    client.findOtsFolders = () => Promise.resolve({ paths: [] });
    client.checkOtsFolder = () => Promise.resolve({ path: "", hasTemplates: true, hasBin: true, formsReady: 22 });
    const store = startEditor(client);
    expect(host.requests.map((r) => r.command)).toEqual(["read_template"]);
    expect(JSON.parse(localStorage.getItem(PREFS)!).otsRoot).toBe("__bundled__");
    await host.next().answer({ content: TEMPLATE });
    const { container } = render(<EditorApp client={client} started={store} />);
    expect(container.querySelector(".status-banner")?.textContent).toBe("Loaded US 1040 template.");
    expect((screen.getByText("Compute tax").closest("button") as HTMLButtonElement).disabled).toBe(false);
    await act(() => Promise.resolve());
    expect(host.requests.filter((r) => r.command === "read_template")).toHaveLength(1);
  });

  it("shows a failed start-up load in the error banner on the wizard", async () => {
    const { host, container, button } = start({ [PREFS]: '{"otsRoot":"/nope"}' });
    await act(() => host.next().fail("OpenTaxSolver folder does not exist: /nope"));
    expect(container.querySelector(".status-banner--error")?.textContent).toBe(
      "There is no folder /nope: choose your OpenTaxSolver folder again. (OpenTaxSolver folder does not exist: /nope)",
    );
    // The questionnaire comes in a script of its own, a moment after its tab shows.
    await waitFor(() => expect(container.querySelector(".wizard-view")).not.toBeNull());
    expect(button("Compute tax").disabled).toBe(true);
  });
});

describe("stored records", () => {
  it("rewrites the preferences after each change of a stored value only", async () => {
    const { field, host } = await startLoaded();
    const stored = () => JSON.parse(localStorage.getItem(PREFS)!);
    fireEvent.input(field("File name for the solver"), { target: { value: "mine.txt" } });
    await act(() => Promise.resolve());
    expect(stored()).toEqual({ otsRoot: "__bundled__", selectedFormId: "us-1040", savePath: "", loadPath: "" });
    fireEvent.input(field("OpenTaxSolver folder"), { target: { value: "" } });
    fireEvent.input(field("Save path"), { target: { value: " out.txt" } });
    fireEvent.change(field("Form"), { target: { value: "ny-it201" } });
    // The form is chosen once its template is read.
    await act(() => host.next().answer({ content: "NY ;\n" }));
    expect(stored()).toEqual({ otsRoot: "", selectedFormId: "ny-it201", savePath: "", loadPath: "" });
  });

  it("rewrites the answers after each change, keeping unknown members", async () => {
    const { container } = start({ [ANSWERS]: '{"old":["x"],"5":"y"}' });
    fireEvent.change(container.querySelector(".wizard-question select")!, { target: { value: "2025" } });
    await act(() => Promise.resolve());
    expect(localStorage.getItem(ANSWERS)).toBe('{"old":["x"],"5":"y","taxYear":"2025"}');
  });
});

describe("enabling rules", () => {
  const commandButtons = ["Blank template", "Load file", "Save file", "Compute tax"];

  it.each([
    ["busy at start-up", {}, false, [true, true, true, true]],
    ["idle with a template and both paths", { "Load path": "in.txt", "Save path": " " }, true, [false, false, false, false]],
    ["idle without paths", {}, true, [false, true, true, false]],
  ])("%s", async (_name, paths, answered, disabled) => {
    const { host, button, field, container } = start();
    // A loaded template empties the save path, so the paths are typed after it.
    if (answered) await act(() => host.next().answer({ content: TEMPLATE }));
    for (const [caption, value] of Object.entries(paths)) fireEvent.input(field(caption), { target: { value } });
    await act(() => Promise.resolve());
    expect(commandButtons.map((text) => button(text).disabled)).toEqual(disabled);
    // The form picker reads a template, so it waits with the buttons; nothing else is ever disabled.
    const picker = field("Form");
    expect(picker.disabled).toBe(!answered);
    const others = [...container.querySelectorAll("input, select, textarea, .tab-list button")].filter((e) => e !== picker);
    expect(others.filter((e) => (e as HTMLInputElement).disabled)).toEqual([]);
  });

  it("disables Compute tax for an empty template", async () => {
    const { button } = await startLoaded("");
    expect(button("Compute tax").disabled).toBe(true);
  });

  it("turns Compute tax into an enabled Stop while the solver runs, which stops it", async () => {
    const { host, button, container } = await startLoaded();
    await act(() => void fireEvent.click(button("Compute tax")));
    expect(host.next().command).toBe("run_solver");
    expect(screen.queryByText("Compute tax")).toBeNull();
    expect(button("Stop").disabled).toBe(false);
    expect(button("Save file").disabled).toBe(true);
    await act(() => void fireEvent.click(button("Stop")));
    expect(host.requests.map((r) => [r.command, r.args]).slice(-1)).toEqual([["stop_solver", {}]]);
    await act(() => host.requests.at(-1)!.answer({ stopped: true }));
    await act(() => host.next().fail("Solver was stopped."));
    expect(container.querySelector(".status-banner--error")?.textContent).toBe("Solver was stopped.");
    expect(button("Compute tax").disabled).toBe(false);
    expect(screen.queryByText("Stop")).toBeNull();
  });
});

describe("fields view", () => {
  it("rewrites the edited line, keeps the control and its focus, and counts the search", async () => {
    const { container, button } = await startLoaded();
    fireEvent.click(button("Fields"));
    const input = screen.getByText("L2").closest(".tax-field")!.querySelector("input")!;
    input.focus();
    fireEvent.input(input, { target: { value: "125.50" } });
    await act(() => Promise.resolve());
    expect(screen.getByText("L2").closest(".tax-field")!.querySelector("input")).toBe(input);
    expect(document.activeElement).toBe(input);
    expect(container.querySelector(".field-count")?.textContent).toBe("3 fields");

    fireEvent.input(screen.getByText("Search fields").closest("label")!.querySelector("input")!, { target: { value: " STATUS " } });
    await act(() => Promise.resolve());
    expect(container.querySelector(".field-count")?.textContent).toBe("1 field");
    expect([...container.querySelectorAll(".field-section h3")].map((h) => h.textContent)).toEqual(["Status"]);

    fireEvent.click(button("Raw"));
    expect(await rawText()).toBe(TEMPLATE.replace("L2  ;", "L2  125.50;"));
    await typeRaw("{ --- Other --- }\nK1 5\nK2 6\n");
    fireEvent.click(button("Fields"));
    await act(() => Promise.resolve());
    // The search text survives the trip to the raw view.
    expect(container.querySelector(".field-count")?.textContent).toBe("0 fields");
  });

  it("a search that finds nothing says so, with the text searched for", async () => {
    const { container, button } = await startLoaded();
    fireEvent.click(button("Fields"));
    fireEvent.input(screen.getByRole("textbox", { name: "Search fields" }), { target: { value: "  dividends " } });
    await act(() => Promise.resolve());
    expect(container.querySelector(".field-count")?.textContent).toBe("0 fields");
    expect(container.querySelector(".section-list")?.textContent).toBe('No fields match "dividends".');
  });

  // The title never stands over another form's fields, not even while the new ones are read.
  it("the title follows a newly chosen form together with its template", async () => {
    const { container, button, field, host } = await startLoaded();
    fireEvent.click(button("Fields"));
    fireEvent.change(field("Form"), { target: { value: "oh-it1040" } });
    await act(() => Promise.resolve());
    const heading = () => [container.querySelector(".eyebrow")?.textContent, container.querySelector("h2")?.textContent];
    expect(heading()).toEqual(["Federal", "US 1040"]);
    await act(() => host.next().answer({ content: "OH ;\n" }));
    expect(heading()).toEqual(["State", "Ohio IT 1040"]);
    fireEvent.click(button("Blank template"));
    expect(host.next().args).toEqual({ otsRoot: "__bundled__", templatePath: "tax_form_files/OH_IT1040/OH_IT1040_2025_template.txt", titlePhrase: "Ohio IT1040 State 2025" });
  });
});

describe("raw view", () => {
  it("keeps what the user types and the caret, and takes a text loaded while it is open", async () => {
    const { button, host } = await startLoaded();
    fireEvent.click(button("Raw"));
    const view = await rawEditor();
    expect(view.state.sliceDoc()).toBe(TEMPLATE);
    const typed = TEMPLATE.replace("L1  ;", "L1  12;");
    const at = TEMPLATE.indexOf("L1  ;") + 4;
    act(() => view.dispatch({ changes: { from: at, insert: "12" }, selection: { anchor: at + 2 }, userEvent: "input.type" }));
    await act(() => Promise.resolve());
    expect([await rawEditor(), view.state.sliceDoc(), view.state.selection.main.head]).toEqual([view, typed, at + 2]);
    // The working text is the typed one: the fields view reads it.
    fireEvent.click(button("Fields"));
    expect((screen.getByRole("textbox", { name: "L1" }) as HTMLInputElement).value).toBe("12");
    fireEvent.click(button("Raw"));
    expect(await rawText()).toBe(typed);

    // The typed text is unsaved: the blank template replaces it once the user discards it.
    fireEvent.click(button("Blank template"));
    await act(() => Promise.resolve());
    fireEvent.click(screen.getByText("Discard"));
    await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
    await act(() => host.next().answer({ content: "K1 5\n" }));
    expect(await rawText()).toBe("K1 5\n");
  });

  it("Ctrl+Z in the editor takes back the app's own step, and Ctrl+Y brings it again", async () => {
    const { button } = await startLoaded();
    fireEvent.click(button("Raw"));
    const view = await rawEditor();
    act(() => view.dispatch({ changes: { from: 0, insert: "X" }, userEvent: "input.type" }));
    const key = (key: string) => act(() => void fireEvent.keyDown(view.contentDOM, { key, ctrlKey: true }));
    key("z");
    expect(view.state.sliceDoc()).toBe(TEMPLATE);
    key("y");
    expect(view.state.sliceDoc()).toBe("X" + TEMPLATE);
  });
});
