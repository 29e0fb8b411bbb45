import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/preact";
import { lazyView } from "./lazyView";

afterEach(cleanup);

const Greeting = ({ name }: { name: string }) => <p>Hello {name}</p>;

describe("a view loaded on first use", () => {
  it("draws with its props once in, and at once on every later showing", async () => {
    let loads = 0;
    const View = lazyView("greeting", async () => {
      loads++;
      return Greeting;
    });
    const first = render(<View name="Ada" />);
    expect(first.container.textContent).toBe("");
    expect(await screen.findByText("Hello Ada")).toBeTruthy();
    first.unmount();
    const again = render(<View name="Bo" />);
    expect(again.container.textContent).toBe("Hello Bo");
    expect(loads).toBe(1);
  });

  it("draws at its first showing when fetched ahead", async () => {
    const View = lazyView("greeting", async () => Greeting);
    View.preload();
    await new Promise((resolve) => setTimeout(resolve, 0));
    render(<View name="Ada" />);
    expect(screen.getByText("Hello Ada")).toBeTruthy();
  });

  it("asks again at the first showing when the fetch ahead failed, and says nothing of it before", async () => {
    let fail = true;
    const View = lazyView("greeting", async () => {
      if (fail) throw new Error("no such script");
      return Greeting;
    });
    View.preload();
    await new Promise((resolve) => setTimeout(resolve, 0));
    fail = false;
    render(<View name="Ada" />);
    expect(await screen.findByText("Hello Ada")).toBeTruthy();
  });

  it("says so in plain words when the view cannot be had, and asks again on the next showing", async () => {
    let fail = true;
    const View = lazyView("greeting", async () => {
      if (fail) throw new Error("no such script");
      return Greeting;
    });
    const first = render(<View name="Ada" />);
    expect(await screen.findByText("The greeting could not be loaded; it is tried again the next time it is shown.")).toBeTruthy();
    first.unmount();
    fail = false;
    render(<View name="Ada" />);
    expect(await screen.findByText("Hello Ada")).toBeTruthy();
  });
});
