import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/preact";
import { RawView } from "./RawView";

// The editor's script cannot be had (in the program: a request that fails).
vi.mock("./rawEditor", () => {
  throw new Error("network error");
});

describe("RawView when its editor's script cannot be loaded", () => {
  it("says so and keeps the text read-only, so nothing typed is lost", async () => {
    render(<RawView templateText={"A 1\n"} onChange={vi.fn()} />);
    const alert = await screen.findByRole("alert");
    // The test runner wraps the module's own error in words of its own.
    expect(alert.textContent).toMatch(/^The raw editor could not be loaded: [^]*[^.]\. The text is shown read-only\.$/);
    const waiting = screen.getByRole("textbox", { name: "Raw OpenTaxSolver template" }) as HTMLTextAreaElement;
    expect([waiting.value, waiting.readOnly]).toEqual(["A 1\n", true]);
  });
});
