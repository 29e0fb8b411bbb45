import { array, assert, nullable, number, object, string, type Infer, type Struct } from "superstruct";

// The page's side of the host commands. Every answer is checked against its
// exact shape before use: a missing member, an unlisted member or a wrong type makes
// the call fail with the checker's message for the first fault.

export const ContentResponse = object({ content: string() });
export const PathResponse = object({ path: string() });
export const SolverRunResponse = object({
  status_code: nullable(number()),
  stdout: string(),
  stderr: string(),
  output_path: nullable(string()),
  output_text: nullable(string()),
});

export const FillPdfResponse = object({ pdf_path: string(), stdout: string(), stderr: string() });
export const PdfPageCountResponse = object({ pages: array(object({ width: number(), height: number() })) });
export const RenderPdfPageResponse = object({ png: string() });
export const EmptyResponse = object({});

export type ContentResponse = Infer<typeof ContentResponse>;
export type PathResponse = Infer<typeof PathResponse>;
export type SolverRunResponse = Infer<typeof SolverRunResponse>;
export type FillPdfResponse = Infer<typeof FillPdfResponse>;
export type PdfPageCountResponse = Infer<typeof PdfPageCountResponse>;

/** Sends one named command with its arguments; resolves with the parsed record or rejects with the failure. */
export type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface CommandClient {
  readTemplate(otsRoot: string, templatePath: string): Promise<ContentResponse>;
  readTextFile(path: string): Promise<ContentResponse>;
  writeTextFile(path: string, content: string): Promise<PathResponse>;
  runSolver(otsRoot: string, solverName: string, inputFileName: string, content: string): Promise<SolverRunResponse>;
  fillPdfForms(otsRoot: string, formDataName: string, outputPath: string, wholeDollars: boolean): Promise<FillPdfResponse>;
  pdfPageCount(path: string): Promise<PdfPageCountResponse>;
  /** The page (0-based) as a base64 PNG drawn at scale times its size in points. */
  renderPdfPage(path: string, page: number, scale: number): Promise<{ png: string }>;
  openInViewer(path: string): Promise<{}>;
}

async function call<T>(invoke: Invoke, command: string, args: Record<string, unknown>, shape: Struct<T, any>): Promise<T> {
  const answer = await invoke(command, args);
  assert(answer, shape);
  return answer;
}

/** The texts go out exactly as given: the host trims where it has to. */
export function createCommandClient(invoke: Invoke): CommandClient {
  return {
    readTemplate: (otsRoot, templatePath) => call(invoke, "read_template", { otsRoot, templatePath }, ContentResponse),
    readTextFile: (path) => call(invoke, "read_text_file", { path }, ContentResponse),
    writeTextFile: (path, content) => call(invoke, "write_text_file", { path, content }, PathResponse),
    runSolver: (otsRoot, solverName, inputFileName, content) =>
      call(invoke, "run_solver", { otsRoot, solverName, inputFileName, content }, SolverRunResponse),
    fillPdfForms: (otsRoot, formDataName, outputPath, wholeDollars) =>
      call(invoke, "fill_pdf_forms", { otsRoot, formDataName, outputPath, wholeDollars }, FillPdfResponse),
    pdfPageCount: (path) => call(invoke, "pdf_page_count", { path }, PdfPageCountResponse),
    renderPdfPage: (path, page, scale) => call(invoke, "render_pdf_page", { path, page, scale }, RenderPdfPageResponse),
    openInViewer: (path) => call(invoke, "open_in_viewer", { path }, EmptyResponse),
  };
}
