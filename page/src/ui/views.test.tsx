import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { useCallback, useMemo, useState } from "preact/hooks";
import { StatusBanner } from "./StatusBanner";
import { ResultsView } from "./ResultsView";
import { FieldControl, FieldsView } from "./FieldsView";
import { readInstructions } from "../model/lineInstructions";
import { RawView } from "./RawView";
import { rawEditor } from "../testing/rawEditor";
import { WizardView } from "./WizardView";
import { WorkspaceHeader } from "./WorkspaceHeader";
import { parseTemplate, rewriteField, setFieldEntries, type EntryText, type TemplateField } from "../model/template";
import { wizardSteps } from "../model/wizard";
import { findForm } from "../model/catalogue";
import type { Answer } from "../model/progress";

afterEach(cleanup);

describe("StatusBanner", () => {
  it.each([
    ["error wins over notice, announced at once", "Boom.", "Saved a.txt.", "status-banner status-banner--error", "Boom.", 1, "alert", "assertive"],
    [
      "a host's failure in plain words, its own text after them",
      "Could not read file /h/in.txt: No such file or directory (os error 2)",
      "",
      "status-banner status-banner--error",
      "Velltax could not open /h/in.txt: it is not there. (No such file or directory (os error 2))",
      1,
      "alert",
      "assertive",
    ],
    ["notice alone, without icon, announced politely", "", "Saved a.txt.", "status-banner", "Saved a.txt.", 0, "status", "polite"],
  ])("%s", (_name, error, notice, className, text, icons, role, live) => {
    const { container } = render(<StatusBanner error={error} notice={notice} />);
    const banner = container.firstElementChild!;
    expect([banner.className, banner.textContent, banner.querySelectorAll("svg[aria-hidden=true]").length]).toEqual([className, text, icons]);
    expect([banner.getAttribute("role"), banner.getAttribute("aria-live")]).toEqual([role, live]);
  });

  it("draws nothing without an outcome", () => {
    expect(render(<StatusBanner error="" notice="" />).container.innerHTML).toBe("");
  });
});

describe("ResultsView", () => {
  const base = { statusCode: 0, stdout: "", stderr: "", outputPath: "/w/a_out.txt", outputText: "Line 1\n  Line 2\n" };
  const texts = (container: ParentNode, selector: string) => [...container.querySelectorAll(selector)].map((e) => e.textContent);

  it("without a result shows the empty state", () => {
    const { container } = render(<ResultsView result={null} />);
    expect(container.querySelector(".empty-state p")?.textContent).toBe("Run a solver to see the generated OpenTaxSolver output.");
  });

  it.each([
    ["completed with output", base, ["Completed", "/w/a_out.txt"], "Line 1\n  Line 2\n", [], []],
    ["exit 3, no output file, stderr only", { ...base, statusCode: 3, outputPath: null, outputText: null, stderr: "bad\n" }, ["Exit 3", "No output file was produced"], null, ["Stderr"], ["bad\n"]],
    ["killed, empty output, both consoles", { ...base, statusCode: null, outputText: "", stdout: "o", stderr: "e" }, ["Exit unknown", "/w/a_out.txt"], null, ["Stdout", "Stderr"], ["o", "e"]],
  ])("%s", (_name, result, tiles, output, headings, consoles) => {
    const { container } = render(<ResultsView result={result} />);
    expect(texts(container, ".result-meta span")).toEqual(["Status", "Output file"]);
    expect(texts(container, ".result-meta strong")).toEqual(tiles);
    expect(container.querySelector(".output-panel")?.textContent ?? null).toBe(output);
    expect(container.querySelector(".empty-state--compact")?.textContent ?? null).toBe(
      output === null ? "The solver finished without an output text file." : null,
    );
    expect(texts(container, ".console-output h3")).toEqual(headings);
    expect(texts(container, ".console-output pre")).toEqual(consoles);
    expect(container.querySelector(".console-output") === null).toBe(headings.length === 0);
  });
});

describe("FieldsView", () => {
  const TEXT = "{ --- Income --- }\nL1  ;  { Wages }\nL2  ;\nBlind?  no  { Answer yes or no }\n";
  const fields = parseTemplate(TEXT);
  const draw = (searchText: string) =>
    render(
      <FieldsView
        text={TEXT}
        fields={fields}
        searchText={searchText}
        onSearchChange={vi.fn()}
        onFieldChange={vi.fn()}
        onEntriesChange={vi.fn()}
      />,
    ).container;

  it.each([
    ["", "3 fields", ""],
    ["wages", "1 field", ""],
    ["  L9 ", "0 fields", 'No fields match "L9".'],
    ["   ", "3 fields", ""],
  ])("a search for %j counts %s and says %j", (searchText, count, message) => {
    const container = draw(searchText);
    expect(container.querySelector(".field-count")?.textContent).toBe(count);
    expect(container.querySelector(".section-list > .empty-state")?.textContent ?? "").toBe(message);
  });

  it("names each control by its caption and describes it by its hint", () => {
    draw("");
    const described = (element: HTMLElement) =>
      element.getAttribute("aria-describedby")?.split(" ").map((id) => document.getElementById(id)?.textContent);
    expect(described(screen.getByRole("textbox", { name: "L1" }))).toEqual(["Wages"]);
    expect(described(screen.getByRole("textbox", { name: "L2" }))).toBeUndefined();
    expect(described(screen.getByRole("combobox", { name: "Blind?" }))).toEqual(["Answer yes or no"]);
  });

  it("shows a line's instructions closed under its control, opens them on a click, and finds the line by their heading", () => {
    const instructions = readInstructions("Instructions:\n[L2] Taxable interest\nFrom each 1099-INT.\n\n- box 1\n- box 3\n");
    const drawWith = (searchText: string) =>
      render(
        <FieldsView text={TEXT} fields={fields} searchText={searchText} onSearchChange={vi.fn()} onFieldChange={vi.fn()} onEntriesChange={vi.fn()} formId="us-1040" instructions={instructions} />,
      ).container;
    const container = drawWith("");
    const toggle = screen.getByRole("button", { name: "Instructions: Taxable interest" });
    expect([container.querySelectorAll(".line-help").length, toggle.getAttribute("aria-expanded"), container.querySelector(".line-help__text")]).toEqual([1, "false", null]);
    fireEvent.click(toggle);
    const text = container.querySelector(".line-help__text")!;
    expect([toggle.getAttribute("aria-expanded"), [...text.children].map((c) => [c.tagName, c.textContent])]).toEqual(["true", [["P", "From each 1099-INT."], ["UL", "box 1box 3"]]]);
    expect(container.querySelector<HTMLAnchorElement>(".fields-toolbar__official")?.href).toBe("https://www.irs.gov/forms-pubs/about-form-1040");
    cleanup();
    expect(drawWith("interest taxable").querySelector(".field-count")?.textContent).toBe("1 field");
  });
});

describe("FieldControl", () => {
  const [name, blind, wages, status, kids] = parseTemplate(
    "Name  Ada  { First name, last name }\nBlind?  no  { Answer yes or no }\nL9  Yes ; { n/a, yes or no }\n" +
      "Status  Single  { Single, Married }\nKids  7  { (answer: 0, 1, 2, ...) }\n",
  );

  it("offers a free text box for a field without choices", () => {
    const onChange = vi.fn();
    render(<FieldControl field={name} onChange={onChange} />);
    const input = screen.getByRole("textbox") as HTMLInputElement;
    expect(input.value).toBe("Ada");
    fireEvent.input(input, { target: { value: "Bea" } });
    expect(onChange).toHaveBeenCalledWith(name, "Bea");
  });

  it.each([
    ["a yes/no offers Yes and No, and writes the field's own spelling", blind, ["Yes", "No"], "No", "Yes", "yes"],
    ["n/a joins the choices", wages, ["Yes", "No", "n/a"], "Yes", "No", "No"],
    ["a list of words is a choice list", status, ["Blank", "Single", "Married"], "Single", "", ""],
    ["a value that is no listed answer is shown, not hidden", kids, ["Blank", "0", "1", "2", "7"], "7", "", ""],
  ])("%s", (_name, field, options, shown, picked, written) => {
    const onChange = vi.fn();
    render(<FieldControl field={field} onChange={onChange} />);
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(options);
    expect(select.options[select.selectedIndex].textContent).toBe(shown);
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.change(select, { target: { value: picked } });
    expect(onChange).toHaveBeenLastCalledWith(field, written);
  });
});

describe("RawView", () => {
  it("shows the text read-only until its editor is there, then writes only a text from elsewhere into it", async () => {
    const onChange = vi.fn();
    const { rerender } = render(<RawView templateText={"A 1\n"} onChange={onChange} />);
    const waiting = screen.getByRole("textbox", { name: "Raw OpenTaxSolver template" }) as HTMLTextAreaElement;
    expect([waiting.value, waiting.readOnly]).toEqual(["A 1\n", true]);
    const view = await rawEditor();
    expect(waiting.isConnected).toBe(false);
    expect(screen.getByRole("textbox", { name: "Raw OpenTaxSolver template" })).toBe(view.contentDOM);
    view.dispatch({ changes: { from: 3, insert: "2" }, selection: { anchor: 4 }, userEvent: "input.type" });
    expect(onChange).toHaveBeenLastCalledWith("A 12\n");
    rerender(<RawView templateText={"A 12\n"} onChange={onChange} />);
    expect([view.state.sliceDoc(), view.state.selection.main.head]).toEqual(["A 12\n", 4]);
    rerender(<RawView templateText={"B 2\n"} onChange={onChange} />);
    expect([view.state.sliceDoc(), onChange.mock.calls.length]).toEqual(["B 2\n", 1]);
  });

  it("once its script is there, shows the editor from the first drawing, never the text read-only", async () => {
    render(<RawView templateText={"A 1\n"} onChange={vi.fn()} />);
    await rawEditor();
    cleanup();
    const { container } = render(<RawView templateText={"C 3\n"} onChange={vi.fn()} />);
    expect([container.querySelector("textarea"), container.querySelector(".raw-view__editor")?.hasAttribute("hidden")]).toEqual([null, false]);
    expect((await rawEditor()).state.sliceDoc()).toBe("C 3\n");
  });
});

describe("WorkspaceHeader", () => {
  it.each([
    ["wizard", "us-1040", "IRS-guided checklist", "Velltax tax filing wizard", "Wizard"],
    ["fields", "us-1040", "Federal", "US 1040", "Fields"],
    ["results", "va-760", "State", "Virginia 760", "Results"],
  ] as const)("on the %s tab of %s", (tab, id, eyebrow, title, active) => {
    const onTabChange = vi.fn();
    const { container } = render(<WorkspaceHeader activeTab={tab} selectedForm={findForm(id)} onTabChange={onTabChange} />);
    expect([container.querySelector(".eyebrow")?.textContent, container.querySelector("h2")?.textContent]).toEqual([eyebrow, title]);
    const buttons = [...container.querySelectorAll(".tab-list button")];
    expect(buttons.filter((b) => b.className === "is-active").map((b) => b.textContent)).toEqual([active]);
    expect(buttons.filter((b) => b.hasAttribute("class")).length).toBe(1);
    fireEvent.click(screen.getByText("Raw"));
    expect(onTabChange).toHaveBeenCalledWith("raw");
  });

  it("is a tab list: the active tab is selected and the only one in the tab order, and each controls the view", () => {
    render(<WorkspaceHeader activeTab="raw" selectedForm={findForm("us-1040")} onTabChange={vi.fn()} />);
    const tabs = screen.getAllByRole("tab");
    expect(screen.getByRole("tablist", { name: "Editor views" })).toBeTruthy();
    expect(tabs.map((t) => [t.textContent, t.getAttribute("aria-selected"), t.tabIndex, t.getAttribute("aria-controls")])).toEqual([
      ["Wizard", "false", -1, "editor-view"],
      ["Fields", "false", -1, "editor-view"],
      ["Raw", "true", 0, "editor-view"],
      ["Results", "false", -1, "editor-view"],
      ["Return", "false", -1, "editor-view"],
    ]);
  });

  it.each([
    ["wizard", "ArrowRight", "fields"],
    ["results", "ArrowRight", "return"],
    ["return", "ArrowRight", "wizard"],
    ["wizard", "ArrowLeft", "return"],
    ["raw", "ArrowLeft", "fields"],
    ["raw", "Home", "wizard"],
    ["fields", "End", "return"],
  ] as const)("from %s, %s selects and focuses %s", (from, key, to) => {
    const onTabChange = vi.fn();
    render(<WorkspaceHeader activeTab={from} selectedForm={findForm("us-1040")} onTabChange={onTabChange} />);
    const active = screen.getByRole("tab", { selected: true });
    active.focus();
    fireEvent.keyDown(active, { key });
    expect(onTabChange.mock.calls).toEqual([[to]]);
    expect(document.activeElement?.id).toBe(`editor-tab-${to}`);
  });

  it("leaves other keys to the page", () => {
    const onTabChange = vi.fn();
    render(<WorkspaceHeader activeTab="raw" selectedForm={findForm("us-1040")} onTabChange={onTabChange} />);
    fireEvent.keyDown(screen.getByRole("tab", { selected: true }), { key: "ArrowDown" });
    expect(onTabChange).not.toHaveBeenCalled();
  });
});

describe("WizardView", () => {
  function draw(activeStepIndex: number, record: Record<string, Answer> = {}) {
    const answers = new Map(Object.entries(record));
    const onStepChange = vi.fn();
    const onAnswerChange = vi.fn();
    const view = render(<WizardView activeStepIndex={activeStepIndex} answers={answers} onStepChange={onStepChange} onAnswerChange={onAnswerChange} />);
    const back = screen.getByText("Back").closest("button")!;
    const next = screen.getByText("Next").closest("button")!;
    return { ...view, onStepChange, onAnswerChange, back, next };
  }

  it.each([
    [0, true, false, null, 1],
    [3, false, false, 2, 4],
    [6, false, true, 5, null],
    [42, false, false, 41, 43], // names no step: the first step shows, the buttons still step by one
  ])("at index %i: Back disabled %s, Next disabled %s", (index, backDisabled, nextDisabled, backTo, nextTo) => {
    const { back, next, onStepChange, container } = draw(index);
    expect([back.disabled, next.disabled]).toEqual([backDisabled, nextDisabled]);
    fireEvent.click(back);
    fireEvent.click(next);
    expect(onStepChange.mock.calls).toEqual([backTo, nextTo].filter((n) => n !== null).map((n) => [n]));
    const shown = wizardSteps[index] ?? wizardSteps[0];
    expect(container.querySelector(".wizard-copy h3")?.textContent).toBe(shown.title);
    expect(container.querySelector(".wizard-steps .is-active strong")?.textContent).toBe(shown.title);
  });

  it("offers \"Use my answers\" on the steps of people and income only, waiting while a command is outstanding", () => {
    const people = wizardSteps.findIndex((step) => step.id === "people");
    const onUseAnswers = vi.fn();
    const shown = (index: number, busy: boolean) => {
      cleanup();
      render(<WizardView activeStepIndex={index} answers={new Map()} onStepChange={vi.fn()} onAnswerChange={vi.fn()} onUseAnswers={onUseAnswers} busy={busy} />);
      return screen.queryByText<HTMLButtonElement>("Use my answers");
    };
    expect(shown(people === 0 ? 1 : 0, false)).toBeNull();
    expect(shown(people, true)?.disabled).toBe(true);
    fireEvent.click(shown(people, false)!);
    const income = wizardSteps.findIndex((step) => step.id === "income");
    fireEvent.click(shown(income, false)!);
    expect(onUseAnswers).toHaveBeenCalledTimes(2);
  });

  it("shows what the open return holds for a question not answered, and the user's own answer over it", () => {
    const people = wizardSteps.findIndex((step) => step.id === "people");
    const held = new Map([
      ["filingStatus", "Married filing jointly"],
      ["taxpayerName", "Jane Public"],
    ]);
    const { container } = render(
      <WizardView activeStepIndex={people} answers={new Map([["taxpayerName", "Jane Q Public"]])} held={held} onStepChange={vi.fn()} onAnswerChange={vi.fn()} />,
    );
    expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Filing status" }).value).toBe("Married filing jointly");
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Primary taxpayer name" }).value).toBe("Jane Q Public");
    expect([...container.querySelectorAll(".wizard-question__held")].map((note) => note.closest(".wizard-question")!.querySelector(".wizard-question__label")!.textContent)).toEqual([
      "Filing status",
    ]);
  });

  it("opens each step at its top, wherever the step before was scrolled to", () => {
    const { container, rerender } = draw(0);
    const panel = container.querySelector<HTMLElement>(".wizard-panel")!;
    panel.scrollTop = 240;
    rerender(<WizardView activeStepIndex={0} answers={new Map([["taxYear", "2025"]])} onStepChange={vi.fn()} onAnswerChange={vi.fn()} />);
    expect(panel.scrollTop).toBe(240);
    rerender(<WizardView activeStepIndex={1} answers={new Map()} onStepChange={vi.fn()} onAnswerChange={vi.fn()} />);
    expect([container.querySelector(".wizard-panel"), panel.scrollTop]).toEqual([panel, 0]);
  });

  it("tells assistive technology the progress, the current step and each question's name", () => {
    const { container, onAnswerChange } = draw(0, { taxYear: "2025" });
    const bar = screen.getByRole("progressbar", { name: "Wizard completion" });
    expect(["aria-valuemin", "aria-valuemax", "aria-valuenow"].map((a) => bar.getAttribute(a))).toEqual(["0", "100", "3"]);
    expect([...container.querySelectorAll(".wizard-steps button")].map((b) => b.getAttribute("aria-current"))).toEqual(
      ["step", null, null, null, null, null, null],
    );
    const events = screen.getByRole("group", { name: "Life events that may affect your taxes" });
    expect(events.querySelectorAll("input[type=checkbox]").length).toBeGreaterThan(1);
    // The caption is no label: clicking it ticks nothing.
    fireEvent.click(screen.getByText("Life events that may affect your taxes"));
    expect(onAnswerChange).not.toHaveBeenCalled();
    expect(screen.getByRole("checkbox", { name: "Employment changed" })).toBeTruthy();
    const year = screen.getByRole("combobox", { name: "Tax year" });
    expect(year.getAttribute("aria-describedby")).toBe("wizard-taxYear-helper");
    const need = screen.getByRole("combobox", { name: "Do you think you need to file a federal return?" });
    expect(need.getAttribute("aria-describedby")).toBeNull();
  });

  it("shows the completion figure and per-step counts", () => {
    const { container } = draw(0, { taxYear: "2023", filingNeed: "   ", lifeEvents: ["Retired"], stray: "x" });
    expect(container.querySelector(".wizard-progress h3")?.textContent).toBe("7% complete");
    expect((container.querySelector(".progress-track span") as HTMLElement).style.width).toBe("7%");
    expect(container.querySelector(".wizard-steps small")?.textContent).toBe("2/4");
    // A stored answer that is no option still counts but shows "Choose one".
    const year = screen.getByRole("combobox", { name: "Tax year" }) as HTMLSelectElement;
    expect(year.options[year.selectedIndex].textContent).toBe("Choose one");
  });

  it("passes each control's new answer with its question", () => {
    const { onAnswerChange, container } = draw(0, { lifeEvents: ["Retired", "gone"] });
    const [taxYear, , lifeEvents] = wizardSteps[0].questions;
    fireEvent.change(container.querySelector("select")!, { target: { value: "2025" } });
    const box = (text: string) => screen.getByRole("checkbox", { name: text });
    fireEvent.change(box("Employment changed"), { target: { checked: true } });
    fireEvent.change(box("Retired"), { target: { checked: false } });
    expect(onAnswerChange.mock.calls).toEqual([
      [taxYear, "2025"],
      [lifeEvents, ["Retired", "gone", "Employment changed"]],
      [lifeEvents, ["gone"]],
    ]);
  });
});

describe("FieldsView entry rows", () => {
  // The text is the only state, as in the editor: every change reads it again in full.
  let text = "";
  function Harness({ initial }: { initial: string }) {
    const [current, setCurrent] = useState(initial);
    text = current;
    const fields = useMemo(() => parseTemplate(current), [current]);
    const onFieldChange = useCallback((f: TemplateField, v: string) => setCurrent((t) => rewriteField(t, f, v)), []);
    const onEntriesChange = useCallback((f: TemplateField, e: readonly EntryText[]) => setCurrent((t) => setFieldEntries(t, f, e)), []);
    return <FieldsView text={current} fields={fields} searchText="" onSearchChange={() => {}} onFieldChange={onFieldChange} onEntriesChange={onEntriesChange} />;
  }
  const WAGES = "{ -- Wages, box 1 -- }\nL7\t100\t{ Acme }\n\t200\t{ Beta }\n\t;\nL8 ;\n";
  const card = (label: string) => [...document.querySelectorAll(".tax-field")].find((c) => c.querySelector(".tax-field__label")?.textContent === label)!;
  const values = (label: string) => [...card(label).querySelectorAll<HTMLInputElement>(".entry-row__value")];
  const notes = (label: string) => [...card(label).querySelectorAll<HTMLInputElement>(".entry-row__note")].map((n) => n.value);
  const typeIn = async (input: HTMLInputElement, value: string) => {
    input.focus();
    input.value = value;
    fireEvent.input(input);
    await act(() => Promise.resolve());
  };

  it("shows each entry with its note, the total, and the description beside a line code", () => {
    render(<Harness initial={WAGES} />);
    expect(values("L7").map((v) => v.value)).toEqual(["100", "200"]);
    expect(notes("L7")).toEqual(["Acme", "Beta"]);
    expect(card("L7").querySelector(".entry-list__total")?.textContent).toBe("Total: 300");
    expect(card("L7").querySelector(".tax-field__description")?.textContent).toBe("Wages, box 1");
    expect(values("L7").map((v) => v.getAttribute("aria-label"))).toEqual(["Amount 1", "Amount 2"]);
  });

  it("changing an amount rewrites its line and keeps the box, its focus and its caret", async () => {
    render(<Harness initial={WAGES} />);
    const second = values("L7")[1];
    await typeIn(second, "2500");
    second.setSelectionRange(2, 2);
    await typeIn(second, "25000");
    expect(text).toBe(WAGES.replace("\t200\t", "\t25000\t"));
    expect([values("L7")[1], document.activeElement]).toEqual([second, second]);
    expect(card("L7").querySelector(".entry-list__total")?.textContent).toBe("Total: 25100");
  });

  it("Add entry gives a focused empty row that is written once it has a value", async () => {
    render(<Harness initial={WAGES} />);
    fireEvent.click(card("L7").querySelector(".entry-list__add")!);
    await act(() => Promise.resolve());
    const third = values("L7")[2];
    expect([values("L7").length, third.value, document.activeElement === third, text]).toEqual([3, "", true, WAGES]);
    await typeIn(third, "3");
    await typeIn(third, "30");
    const note = card("L7").querySelectorAll<HTMLInputElement>(".entry-row__note")[2];
    await typeIn(note, "Gamma");
    expect(text).toBe(WAGES.replace("\t;\n", "\t30\t{ Gamma }\n\t;\n"));
    expect([values("L7")[2], document.activeElement]).toEqual([third, note]);
  });

  it("an empty list spread over its lines offers one blank row, and typing there writes the first entry", async () => {
    const EMPTY = "L1a\t{ Wages }\n\t;\nL2 ;\n";
    render(<Harness initial={EMPTY} />);
    const first = values("L1a")[0];
    expect([values("L1a").length, first.value]).toEqual([1, ""]);
    await typeIn(first, "5");
    await typeIn(first, "52,000 1500");
    expect(parseTemplate(text)[0].entries.map((e) => e.value)).toEqual(["52,000 1500"]);
    expect([values("L1a")[0], document.activeElement]).toEqual([first, first]);
  });

  it("an emptied amount keeps its row, note and focus until the new value", async () => {
    render(<Harness initial={WAGES} />);
    const second = values("L7")[1];
    await typeIn(second, "");
    expect(text).toBe(WAGES.replace("\t200\t{ Beta }\n", ""));
    expect([values("L7")[1], document.activeElement, notes("L7")]).toEqual([second, second, ["Acme", "Beta"]]);
    await typeIn(second, "7");
    expect(text).toBe(WAGES.replace("\t200\t{ Beta }", "\t7\t{ Beta }"));
    expect(values("L7")[1]).toBe(second);
  });

  it.each([
    [0, ["200"], "{ -- Wages, box 1 -- }\nL7\t\n\t200\t{ Beta }\n\t;\nL8 ;\n", 0],
    [1, ["100"], "{ -- Wages, box 1 -- }\nL7\t100\t{ Acme }\n\t;\nL8 ;\n", 0],
  ])("removing row %i removes its line and gives the focus to the row now in its place", async (row, left, expected, focused) => {
    render(<Harness initial={WAGES} />);
    fireEvent.click(card("L7").querySelectorAll(".entry-row__remove")[row]);
    await act(() => Promise.resolve());
    expect(values("L7").map((v) => v.value)).toEqual(left);
    expect(text).toBe(expected);
    expect(document.activeElement).toBe(values("L7")[focused]);
  });

  it("a one-line list is typed into as one value until an entry is added", async () => {
    render(<Harness initial={"L1  ;  { Wages }\n"} />);
    const box = card("L1").querySelector<HTMLInputElement>("input")!;
    expect(card("L1").querySelectorAll(".entry-row").length).toBe(0);
    await typeIn(box, "5000");
    expect(text).toBe("L1  5000;  { Wages }\n");
    fireEvent.click(card("L1").querySelector(".entry-list__add")!);
    await act(() => Promise.resolve());
    await typeIn(values("L1")[1], "6");
    expect(text).toBe("L1  5000\n\t6\n\t;  { Wages }\n");
    expect(values("L1").map((v) => v.value)).toEqual(["5000", "6"]);
    // The description after the ";" stays the field's description.
    expect(card("L1").querySelector(".tax-field__description")?.textContent).toBe("Wages");
  });

  it("a record list shows what each record holds above its rows", () => {
    render(<Harness initial={"{ Enter for each: $Cost Date, $Proceeds Date }\nTrades -9 3-1-25\n  12 6-1-25\n  ;\n"} />);
    expect(card("Trades").querySelector(".entry-list__columns")?.textContent).toBe("Enter for each: $Cost Date, $Proceeds Date");
    expect(values("Trades").map((v) => [v.value, v.getAttribute("aria-label")])).toEqual([["-9 3-1-25", "Record 1"], ["12 6-1-25", "Record 2"]]);
    expect(card("Trades").querySelector(".entry-list__total")).toBeNull();
  });
});
