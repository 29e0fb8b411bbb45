import { describe, expect, it, vi } from "vitest";
import { createCommandClient, type Invoke } from "./commands";
import { errorText } from "../ui/errorText";

const solverResult = { status_code: 0, stdout: "", stderr: "", output_path: null, output_text: null };

function clientAnswering(answer: unknown) {
  const invoke = vi.fn<Invoke>(async () => answer);
  return { invoke, client: createCommandClient(invoke) };
}

async function failureOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (failure) {
    return errorText(failure);
  }
  throw new Error("the call did not fail");
}

describe("command client", () => {
  it("sends each command under its name with exactly its keys, untrimmed", async () => {
    const { invoke, client } = clientAnswering({ content: "x" });
    await client.readTemplate(" /ots ", "tax_form_files/a.txt");
    await client.readTextFile(" in.txt");
    invoke.mockResolvedValue({ path: "out.txt" });
    await client.writeTextFile("out.txt ", "L1 5\n");
    invoke.mockResolvedValue(solverResult);
    await client.runSolver("__bundled__", "taxsolve_f8606", " f.txt", "");
    expect(invoke.mock.calls).toEqual([
      ["read_template", { otsRoot: " /ots ", templatePath: "tax_form_files/a.txt" }],
      ["read_text_file", { path: " in.txt" }],
      ["write_text_file", { path: "out.txt ", content: "L1 5\n" }],
      ["run_solver", { otsRoot: "__bundled__", solverName: "taxsolve_f8606", inputFileName: " f.txt", content: "" }],
    ]);
    expect(invoke.mock.calls.map(([, args]) => Object.keys(args))).toEqual([
      ["otsRoot", "templatePath"],
      ["path"],
      ["path", "content"],
      ["otsRoot", "solverName", "inputFileName", "content"],
    ]);
  });

  it("resolves with a record of the right shape", async () => {
    const result = { ...solverResult, status_code: null, output_path: "/tmp/a_out.txt", output_text: "Tax: 0\n" };
    expect(await clientAnswering(result).client.runSolver("", "s", "a.txt", "")).toEqual(result);
    expect(await clientAnswering({ path: "rel.txt" }).client.writeTextFile("rel.txt", "")).toEqual({ path: "rel.txt" });
  });

  const contentCases: [string, unknown, string][] = [
    ["missing member", {}, "At path: content -- Expected a string, but received: undefined"],
    ["null member", { content: null }, "At path: content -- Expected a string, but received: null"],
    ["number member", { content: 5 }, "At path: content -- Expected a string, but received: 5"],
    ["extra member", { content: "", extra: "x" }, 'At path: extra -- Expected a value of type `never`, but received: `"x"`'],
    ["null result", null, "Expected an object, but received: null"],
    ["text result", "hello", 'Expected an object, but received: "hello"'],
    ["list result", [], "Expected an object, but received: "],
  ];
  it.each(contentCases)("rejects a content answer with a %s", async (_name, answer, message) => {
    const { client } = clientAnswering(answer);
    expect(await failureOf(client.readTemplate("", "t.txt"))).toBe(message);
    expect(await failureOf(client.readTextFile("f.txt"))).toBe(message);
  });

  const solverCases: [string, unknown, string][] = [
    ["status as text", { ...solverResult, status_code: "0" }, 'At path: status_code -- Expected a number, but received: "0"'],
    ["status NaN", { ...solverResult, status_code: NaN }, "At path: status_code -- Expected a number, but received: NaN"],
    ["missing nullable member", { status_code: 0, stdout: "", stderr: "", output_text: null }, "At path: output_path -- Expected a string, but received: undefined"],
    ["null stdout", { ...solverResult, stdout: null }, "At path: stdout -- Expected a string, but received: null"],
    // Listed members are examined first, then the unlisted ones in the order received.
    ["two faults", { extra: 1, ...solverResult, stderr: 2 }, "At path: stderr -- Expected a string, but received: 2"],
    ["flag member", { ...solverResult, output_text: true }, "At path: output_text -- Expected a string, but received: true"],
  ];
  it.each(solverCases)("rejects a solver answer with a %s", async (_name, answer, message) => {
    expect(await failureOf(clientAnswering(answer).client.runSolver("", "s", "a.txt", ""))).toBe(message);
  });

  it("rejects a path answer that carries content instead", async () => {
    expect(await failureOf(clientAnswering({ content: "x" }).client.writeTextFile("a", ""))).toBe(
      "At path: path -- Expected a string, but received: undefined",
    );
  });

  it("passes a host failure on unchanged", async () => {
    const invoke: Invoke = () => Promise.reject("Could not read file in.txt: No such file or directory (os error 2)");
    expect(await failureOf(createCommandClient(invoke).readTextFile("in.txt"))).toBe(
      "Could not read file in.txt: No such file or directory (os error 2)",
    );
  });
});

describe("PDF commands", () => {
  it("send their arguments under the contract's names and resolve with the exact records", async () => {
    const { invoke, client } = clientAnswering({ pdf_path: "/w/a b.pdf", stdout: "", stderr: "" });
    expect(await client.fillPdfForms("~/ots", "f1040", "/w/a b_out.txt", true)).toEqual({ pdf_path: "/w/a b.pdf", stdout: "", stderr: "" });
    invoke.mockResolvedValue({ pages: [{ width: 612, height: 792 }] });
    expect(await client.pdfPageCount("/w/a b.pdf")).toEqual({ pages: [{ width: 612, height: 792 }] });
    invoke.mockResolvedValue({ png: "iVBOR" });
    expect(await client.renderPdfPage("/w/a b.pdf", 0, 1.5)).toEqual({ png: "iVBOR" });
    invoke.mockResolvedValue({});
    expect(await client.openInViewer("/w/a b.pdf")).toEqual({});
    expect(invoke.mock.calls).toEqual([
      ["fill_pdf_forms", { otsRoot: "~/ots", formDataName: "f1040", outputPath: "/w/a b_out.txt", wholeDollars: true }],
      ["pdf_page_count", { path: "/w/a b.pdf" }],
      ["render_pdf_page", { path: "/w/a b.pdf", page: 0, scale: 1.5 }],
      ["open_in_viewer", { path: "/w/a b.pdf" }],
    ]);
  });

  it.each([
    ["fill without stderr", (c: ReturnType<typeof createCommandClient>) => c.fillPdfForms("", "f", "o", false), { pdf_path: "p", stdout: "" }, "At path: stderr -- Expected a string, but received: undefined"],
    ["page size as text", (c: ReturnType<typeof createCommandClient>) => c.pdfPageCount("p"), { pages: [{ width: "612", height: 792 }] }, 'At path: pages.0.width -- Expected a number, but received: "612"'],
    ["pages not a list", (c: ReturnType<typeof createCommandClient>) => c.pdfPageCount("p"), { pages: 2 }, "At path: pages -- Expected an array value, but received: 2"],
    ["null image", (c: ReturnType<typeof createCommandClient>) => c.renderPdfPage("p", 0, 1), { png: null }, "At path: png -- Expected a string, but received: null"],
    ["viewer answer with a member", (c: ReturnType<typeof createCommandClient>) => c.openInViewer("p"), { opened: true }, "At path: opened -- Expected a value of type `never`, but received: `true`"],
  ])("reject a %s", async (_name, send, answer, message) => {
    expect(await failureOf(send(clientAnswering(answer).client))).toBe(message);
  });
});

describe("errorText", () => {
  it.each([
    ["an error's message", new TypeError("At path: content -- x"), "At path: content -- x"],
    ["a plain text unchanged", "  Path cannot be empty. ", "  Path cannot be empty. "],
    ["an error without a message", new Error(""), "Unexpected application error."],
    ["a number", 42, "Unexpected application error."],
    ["an object with a message member", { message: "x" }, "Unexpected application error."],
    ["nothing", undefined, "Unexpected application error."],
  ])("gives %s", (_name, failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});
