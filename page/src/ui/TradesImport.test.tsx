import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { TradesImport } from "./TradesImport";

const export1099 = readFileSync("src/model/trades/fixtures/broker-1099b-style.csv", "utf8") // vitest runs in page/;

function host(existing: string[] = []) {
  const files = new Map<string, string>([["/dl/export.csv", export1099], ...existing.map((p): [string, string] => [p, "old"])]);
  return {
    files,
    choosePath: vi.fn(async () => ({ path: "/dl/export.csv" })),
    readTextFile: vi.fn(async (path: string) => {
      const content = files.get(path);
      if (content === undefined) throw new Error(`Could not read file ${path}: No such file or directory`);
      return { content };
    }),
    writeTextFile: vi.fn(async (path: string, content: string) => {
      files.set(path, content);
      return { path };
    }),
  };
}

async function chooseAndMatch(client: ReturnType<typeof host>) {
  fireEvent.click(screen.getByRole("button", { name: "Choose broker file…" }));
  const sold = await screen.findByRole("combobox", { name: /Date sold \(which column\?\)/ });
  // Nothing is converted until every needed column is named.
  expect(screen.queryByRole("table")).toBe(null);
  fireEvent.change(sold, { target: { value: "2" } });
  expect(client.writeTextFile).not.toHaveBeenCalled();
}

describe("importing trades", () => {
  afterEach(cleanup);

  it("asks for the unmatched column, shows the converted rows, then writes beside the return and names the file", async () => {
    const client = host();
    const onWritten = vi.fn();
    render(<TradesImport returnPath="/home/ada/fed.txt" suggested="fed_trades_AD.csv" client={client} onWritten={onWritten} onClose={vi.fn()} />);
    await chooseAndMatch(client);
    expect(screen.getByRole("status").textContent).toBe("3 trades converted, none with problems.");
    const rows = [...document.querySelectorAll(".trades-import__preview tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].slice(0, 5).map((td) => td.textContent),
    );
    expect(rows[1]).toEqual(["50 sh SAMPLE REIT", "inherited", "7/4/2025", "800", "-950.00"]);
    fireEvent.click(screen.getByRole("button", { name: "Write spreadsheet and name it on the line" }));
    await waitFor(() => expect(onWritten).toHaveBeenCalledWith("fed_trades_AD.csv", "/home/ada/fed_trades_AD.csv"));
    expect(client.files.get("/home/ada/fed_trades_AD.csv")!.split("\n")[0]).toBe("Description, Date_Acquired, Date_Sold, Proceeds, Cost, Code, Adjustment");
  });

  it("never writes over an existing file without asking", async () => {
    const client = host(["/home/ada/fed_trades_AD.csv"]);
    const onWritten = vi.fn();
    render(<TradesImport returnPath="/home/ada/fed.txt" suggested="fed_trades_AD.csv" client={client} onWritten={onWritten} onClose={vi.fn()} />);
    await chooseAndMatch(client);
    fireEvent.click(screen.getByRole("button", { name: "Write spreadsheet and name it on the line" }));
    fireEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    expect([client.files.get("/home/ada/fed_trades_AD.csv"), onWritten.mock.calls.length]).toEqual(["old", 0]);
    fireEvent.click(screen.getByRole("button", { name: "Write spreadsheet and name it on the line" }));
    fireEvent.click(await screen.findByRole("button", { name: "Replace" }));
    await waitFor(() => expect(onWritten).toHaveBeenCalled());
    expect(client.files.get("/home/ada/fed_trades_AD.csv")).toMatch(/^Description/);
  });
});
