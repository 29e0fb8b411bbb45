import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/preact";
import { useSteadyText } from "./useSteadyText";

const Line = ({ text, since = null }: { text: string; since?: unknown }) => <p>{useSteadyText(text, 100, since)}</p>;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("a line that changes faster than it is drawn", () => {
  it("shows the first change at once, then the latest of a quick run of changes once the gap has passed", () => {
    const { container, rerender } = render(<Line text="" />);
    rerender(<Line text="Computing US 1040, 1 of 5" />);
    expect(container.textContent).toBe("Computing US 1040, 1 of 5");
    act(() => void vi.advanceTimersByTime(10));
    rerender(<Line text="Computing Form 8960, 2 of 5" />);
    act(() => void vi.advanceTimersByTime(10));
    rerender(<Line text="Computing Schedule C, 3 of 5" />);
    expect(container.textContent).toBe("Computing US 1040, 1 of 5");
    act(() => void vi.advanceTimersByTime(79));
    expect(container.textContent).toBe("Computing US 1040, 1 of 5");
    act(() => void vi.advanceTimersByTime(1));
    expect(container.textContent).toBe("Computing Schedule C, 3 of 5");
  });

  it("shows a change at once after a quiet spell, and drops a change taken back before it showed", () => {
    const { container, rerender } = render(<Line text="a" />);
    rerender(<Line text="b" />);
    act(() => void vi.advanceTimersByTime(150));
    rerender(<Line text="c" />);
    expect(container.textContent).toBe("c");
    rerender(<Line text="d" />);
    rerender(<Line text="c" />);
    act(() => void vi.advanceTimersByTime(500));
    expect(container.textContent).toBe("c");
  });

  it("counts a change of what it is shown since as a line shown: the first line after it waits out the gap", () => {
    const { container, rerender } = render(<Line text="" since={false} />);
    rerender(<Line text="" since={true} />);
    act(() => void vi.advanceTimersByTime(30));
    rerender(<Line text="Computing US 1040, 1 of 5" since={true} />);
    expect(container.textContent).toBe("");
    act(() => void vi.advanceTimersByTime(70));
    expect(container.textContent).toBe("Computing US 1040, 1 of 5");
  });
});
