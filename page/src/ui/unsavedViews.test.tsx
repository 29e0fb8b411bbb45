import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { EditorApp } from "./EditorApp";
import { typeRaw } from "../testing/rawEditor";
import { fakeHost } from "../testing/fakeHost";
import { shortcutFor } from "./shortcuts";

const TEMPLATE = "Title:  US 1040 Individual Income Tax Return 2025\n{ --- Income --- }\nL1  ;  { Wages }\nL2  ;  { Interest }\n";

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

async function startLoaded() {
  const host = fakeHost();
  // The window title's flag, answered at once so the other commands can be looked at in order.
  const flags: [boolean, string?][] = [];
  const client = {
    ...host.client,
    setUnsavedChanges: async (unsaved: boolean, fileName?: string) => (flags.push([unsaved, fileName]), {}),
  };
  const view = render(<EditorApp client={client} />);
  await act(() => host.next().answer({ content: TEMPLATE }));
  // After the first frame the folder is checked and other copies are looked for.
  for (let i = 0; i < 200 && !host.requests.some((r) => r.command === "find_ots_folders"); i++) {
    await act(() => new Promise<void>((resolve) => setTimeout(resolve, 5)));
  }
  while (host.pending() > 0) {
    const request = host.next();
    if (request.command === "check_ots_folder") {
      await act(() => request.answer({ path: "/bundled", has_templates: true, has_bin: true, forms_ready: 22 }));
    } else {
      await act(() => request.answer({ paths: [] }));
    }
  }
  const button = (text: string) => screen.getByText(text).closest("button")!;
  const control = (caption: string) =>
    screen.getByText(caption).closest(".tax-field, label")!.querySelector("input, select") as HTMLInputElement;
  const commands = () =>
    host.requests
      .slice(1)
      .map((r) => r.command)
      .filter((c) => c !== "check_ots_folder" && c !== "find_ots_folders");
  return { ...view, host, button, control, commands, flags };
}

const key = (target: Element, key: string, mods: { ctrlKey?: boolean; shiftKey?: boolean } = {}) =>
  fireEvent.keyDown(target, { key, ctrlKey: true, ...mods });

describe("shortcut keys", () => {
  it.each([
    ["z", {}, "undo"],
    ["Z", { shiftKey: true }, "redo"],
    ["y", {}, "redo"],
    ["s", {}, "save"],
    ["S", { shiftKey: true }, "saveAs"],
    ["o", {}, "open"],
    ["Enter", {}, "compute"],
    ["f", {}, "find"],
    ["O", { shiftKey: true }, null],
    ["z", { ctrlKey: false }, null],
    ["s", { altKey: true }, null],
    ["x", {}, null],
    ["?", { shiftKey: true }, "help"],
    ["/", { shiftKey: true }, "help"],
    ["/", {}, null],
    ["?", { ctrlKey: false, shiftKey: true }, null],
    ["F1", { ctrlKey: false }, "help"],
    ["F1", { ctrlKey: false, altKey: true }, null],
  ] as const)("Ctrl %s %j is %s", (name, mods, shortcut) => {
    expect(shortcutFor({ key: name, ctrlKey: true, shiftKey: false, altKey: false, metaKey: false, ...mods })).toBe(shortcut);
  });

  it("F1 lists every shortcut with its keys, the sidebar's link does too, and Escape gives the focus back", async () => {
    const { button, container } = await startLoaded();
    const compute = button("Compute tax");
    expect(compute.title).toBe("Compute tax (Ctrl+Enter)");
    compute.focus();
    fireEvent.keyDown(compute, { key: "F1" });
    await settle();
    const rows = [...container.querySelectorAll(".shortcuts-dialog tr")].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(rows).toEqual([
      ["Compute tax", "Ctrl+Enter"],
      ["Save file", "Ctrl+S"],
      ["Save as", "Ctrl+Shift+S"],
      ["Choose a file to load", "Ctrl+O"],
      ["Search the fields", "Ctrl+F"],
      ["Undo", "Ctrl+Z"],
      ["Redo", "Ctrl+Shift+Z or Ctrl+Y"],
      ["Show this list", "F1 or Ctrl+?"],
    ]);
    expect(document.activeElement?.textContent).toBe("Close");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await settle();
    expect([container.querySelector(".shortcuts-dialog"), document.activeElement]).toEqual([null, compute]);
    fireEvent.click(button("Keyboard shortcuts"));
    await settle();
    expect(container.querySelector(".shortcuts-dialog")).not.toBeNull();
  });
});

describe("unsaved work in the window", () => {
  it("marks edits beside the title and in the window title, and the undo and redo buttons take them back and forth", async () => {
    const { button, control, container, flags } = await startLoaded();
    fireEvent.click(button("Fields"));
    const undo = screen.getByRole("button", { name: "Undo" }) as HTMLButtonElement;
    const redo = screen.getByRole("button", { name: "Redo" }) as HTMLButtonElement;
    expect([container.querySelector(".edited-mark"), undo.disabled, redo.disabled]).toEqual([null, true, true]);
    fireEvent.input(control("L1"), { target: { value: "5" } });
    await settle();
    expect(container.querySelector("h2")!.textContent).toBe("US 1040Edited");
    fireEvent.click(undo);
    await settle();
    expect([container.querySelector(".edited-mark"), control("L1").value, undo.disabled, redo.disabled]).toEqual([null, "", true, false]);
    fireEvent.click(redo);
    await settle();
    expect(control("L1").value).toBe("5");
    expect(flags).toEqual([[false, "US 1040"], [true, "US 1040"], [false, "US 1040"], [true, "US 1040"]]);
  });

  it("holds Undo, Redo and Choose folder, and their shortcuts, while a command is outstanding", async () => {
    const { button, control, host } = await startLoaded();
    fireEvent.click(button("Fields"));
    fireEvent.input(control("L1"), { target: { value: "5" } });
    await settle();
    const held = () => ["Undo", "Choose folder"].map((name) => (screen.getByRole("button", { name }) as HTMLButtonElement).disabled);
    expect(held()).toEqual([false, false]);
    fireEvent.click(button("Compute tax"));
    await settle();
    expect(held()).toEqual([true, true]);
    key(document.body, "z");
    await act(() => host.next().answer({ status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null }));
    expect(held()).toEqual([false, false]);
    fireEvent.click(button("Fields"));
    expect(control("L1").value).toBe("5");
  });

  it("asks before an arrow key on the form picker changes the form, and Cancel puts the picker back", async () => {
    const { control, host, commands, container } = await startLoaded();
    fireEvent.click(screen.getByText("Raw"));
    await typeRaw(TEMPLATE + "x\n");
    const picker = control("Form");
    picker.focus();
    fireEvent.change(picker, { target: { value: "us-1040-sched-c" } });
    await settle();
    expect(screen.getByRole("alertdialog").textContent).toBe(
      "Save your changes to the new US 1040 return before going on?SaveDiscardCancel",
    );
    expect(picker.value).toBe("us-1040");
    expect(document.activeElement?.textContent).toBe("Save");
    key(document.activeElement!, "Escape", { ctrlKey: false });
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect([picker.value, document.activeElement, commands()]).toEqual(["us-1040", picker, []]);
    expect(container.querySelector("h2")!.textContent).toBe("US 1040Edited");

    fireEvent.change(picker, { target: { value: "us-1040-sched-c" } });
    await settle();
    fireEvent.click(screen.getByText("Discard"));
    await settle();
    // The picker follows once the form's template is read.
    expect([picker.value, commands()]).toEqual(["us-1040", ["read_template"]]);
    expect(host.next().args.templatePath).toMatch(/Sched_C/);
    await act(() => host.next().answer({ content: "Title: 1040 Schedule C\nL1 ;\n" }));
    expect(picker.value).toBe("us-1040-sched-c");
  });

  it("keeps the focus on the question's buttons", async () => {
    const { control } = await startLoaded();
    fireEvent.click(screen.getByText("Raw"));
    await typeRaw("changed");
    fireEvent.click(screen.getByText("Blank template"));
    await settle();
    const names = () => document.activeElement?.textContent;
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });
    const seen = [names()];
    for (let i = 0; i < 3; i++) tab(), seen.push(names());
    tab(true);
    seen.push(names());
    // Focus that lands behind the question comes back to it.
    control("Load path").focus();
    seen.push(names());
    expect(seen).toEqual(["Save", "Discard", "Cancel", "Save", "Cancel", "Save"]);
  });

  it("takes the shortcuts while no question is open, in the fields but not in other text boxes", async () => {
    const { button, control, commands, host } = await startLoaded();
    fireEvent.click(button("Fields"));
    fireEvent.input(control("L2"), { target: { value: "9" } });
    await settle();
    // The search box keeps its own undo.
    key(control("Search fields"), "z");
    expect(control("L2").value).toBe("9");
    key(control("L2"), "z");
    await settle();
    expect(control("L2").value).toBe("");
    key(control("L2"), "y");
    await settle();
    expect(control("L2").value).toBe("9");

    key(document.body, "Enter");
    await host.next().answer({ status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null });
    key(document.body, "f");
    await settle();
    expect([document.querySelector(".tab-list .is-active")?.textContent, document.activeElement]).toEqual(["Fields", control("Search fields")]);

    // No save path yet: Save asks where.
    key(document.body, "s");
    await settle();
    expect(host.next().args).toEqual({ purpose: "save", startPath: "~/US_1040_2025.txt" });
    await act(() => host.next().answer({ path: null }));
    key(document.body, "o");
    await act(() => host.next().answer({ path: null }));
    expect(commands()).toEqual(["run_solver", "choose_path", "choose_path"]);

    // While a question is open only its own keys count.
    fireEvent.click(button("Blank template"));
    await settle();
    key(document.body, "z");
    key(document.body, "s");
    expect(control("L2").value).toBe("9");
    expect(commands()).toEqual(["run_solver", "choose_path", "choose_path"]);
  });
});
