import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { CommandFailure } from "../platform/invoke";
import { BROKER_FILE_MOST, TradesImport } from "./TradesImport";

const export1099 = readFileSync("src/model/trades/fixtures/broker-1099b-style.csv", "utf8") // vitest runs in page/;

// Files the made-up host cannot read, by path: the failure it answers.
function host(existing: string[] = [], unreadable: Record<string, CommandFailure> = {}) {
  const files = new Map<string, string>([["/dl/export.csv", export1099], ...existing.map((p): [string, string] => [p, "old"])]);
  return {
    files,
    choosePath: vi.fn(async () => ({ path: "/dl/export.csv" })),
    readTextFile: vi.fn(async (path: string, _maxBytes?: number) => {
      if (unreadable[path]) throw unreadable[path];
      const content = files.get(path);
      if (content === undefined) throw new CommandFailure(`Could not read file ${path}: No such file or directory (os error 2)`, "not_found");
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

  it("asks for the unmatched column, shows the converted rows, then writes beside the return and names the file by its full path", async () => {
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
    await waitFor(() => expect(onWritten).toHaveBeenCalledWith("/home/ada/fed_trades_AD.csv", "/home/ada/fed_trades_AD.csv"));
    expect(client.readTextFile.mock.calls[0]).toEqual(["/dl/export.csv", BROKER_FILE_MOST]);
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

  it.each([
    ["not UTF-8", new CommandFailure("Could not read file /home/ada/fed_trades_AD.csv: it is not UTF-8 text", "invalid")],
    ["unreadable", new CommandFailure("Could not read file /home/ada/fed_trades_AD.csv: Permission denied (os error 13)", "permission_denied")],
    ["over the size limit", new CommandFailure("/home/ada/fed_trades_AD.csv is larger than 256 MiB.", "too_large")],
  ])("asks before replacing an existing file that is %s: only \"no such file\" means none is there", async (_kind, failure) => {
    const client = host([], { "/home/ada/fed_trades_AD.csv": failure });
    const onWritten = vi.fn();
    render(<TradesImport returnPath="/home/ada/fed.txt" suggested="fed_trades_AD.csv" client={client} onWritten={onWritten} onClose={vi.fn()} />);
    await chooseAndMatch(client);
    fireEvent.click(screen.getByRole("button", { name: "Write spreadsheet and name it on the line" }));
    expect((await screen.findByRole("alertdialog", { name: "Replace file" })).textContent).toMatch("/home/ada/fed_trades_AD.csv already exists");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect([client.writeTextFile.mock.calls.length, onWritten.mock.calls.length]).toEqual([0, 0]);
  });

  it("refuses a broker's file over the size limit with its size, taking none of it", async () => {
    const refused = new CommandFailure("/dl/export.csv is 143 MB, more than the 50 MB this file may be.", "too_large");
    const client = host([], { "/dl/export.csv": refused });
    render(<TradesImport returnPath="/home/ada/fed.txt" suggested="fed_trades_AD.csv" client={client} onWritten={vi.fn()} onClose={vi.fn()} />);
    fireEvent.click(screen.getByRole("button", { name: "Choose broker file…" }));
    expect((await screen.findByRole("alert")).textContent).toBe("/dl/export.csv is 143 MB, more than the 50 MB this file may be.");
    expect(client.readTextFile.mock.calls).toEqual([["/dl/export.csv", 50 * 1024 * 1024]]);
    expect(screen.queryByRole("table")).toBe(null);
  });
});
