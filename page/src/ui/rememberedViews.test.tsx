import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { EditorApp } from "./EditorApp";
import { startEditor } from "./startEditor";
import { fakeHost } from "../testing/fakeHost";
import { VIEW_MEMORY_KEY } from "../model/viewMemory";

const TEMPLATE = `Title:  US 1040 Individual Income Tax Return 2025\n${Array.from({ length: 60 }, (_, i) => `L${i + 1}  ;  { Line ${i + 1} }`).join("\n")}\n`;

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const wait = (ms: number) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms)));
const stored = () => JSON.parse(localStorage.getItem(VIEW_MEMORY_KEY) ?? "null");

function start() {
  const host = fakeHost();
  const client = { ...host.client, setUnsavedChanges: () => Promise.resolve({}) };
  const view = render(<EditorApp client={client} started={startEditor(client)} />);
  return { host, ...view };
}

describe("the remembered views", () => {
  it("write the tab shown and, once scrolling stops, how far the view was scrolled", async () => {
    const { host, container } = start();
    await act(() => host.next().answer({ content: TEMPLATE }));
    expect(stored()).toEqual({ tab: "wizard", scroll: {} });
    fireEvent.click(screen.getByText("Fields"));
    await wait(0);
    const list = container.querySelector(".section-list") as HTMLElement;
    list.scrollTop = 420;
    fireEvent.scroll(list);
    expect(stored().scroll).toEqual({});
    await wait(300);
    expect(stored()).toEqual({ tab: "fields", scroll: { fields: { area: "section-list", top: 420 } } });
  });

  it("open the last tab at the next start and put its view back where it was", async () => {
    localStorage.setItem(VIEW_MEMORY_KEY, JSON.stringify({ tab: "fields", scroll: { fields: { area: "section-list", top: 420 } } }));
    const { host, container } = start();
    await act(() => host.next().answer({ content: TEMPLATE }));
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("Fields");
    const list = () => container.querySelector(".section-list") as HTMLElement;
    for (let i = 0; i < 100 && list().scrollTop !== 420; i++) await wait(20);
    expect(list().scrollTop).toBe(420);
  });

  it("start in the wizard when the remembered tab is none of the window's", () => {
    localStorage.setItem(VIEW_MEMORY_KEY, JSON.stringify({ tab: "trades", scroll: {} }));
    start();
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("Wizard");
  });
});
