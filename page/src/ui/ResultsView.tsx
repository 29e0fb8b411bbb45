import "./results.css";
import { Calculator } from "lucide-preact";
import { useRef } from "preact/hooks";
import { findForm } from "../model/catalogue";
import { outputRows, repeatsOutput, resultSummary, type OutputRow, type SummaryTile } from "../model/results";
import type { SolverRun } from "../platform/commands";
import type { ResultRun } from "../store/editorState";
import { OutputTable } from "./OutputTable";
import { PdfPages, type PdfReader } from "./PdfPages";

interface Props {
  result: SolverRun | null;
  run?: ResultRun | null;
  /** The run was the shipped stand-in's, which computes no tax. */
  standIn?: boolean;
  /** The working text changed since the run. */
  stale?: boolean;
  /** An output row's description: its own words, or the input line it echoes. */
  describe?: (row: OutputRow) => string;
  busy?: boolean;
  reader?: PdfReader;
  onFillPdf?: (wholeDollars: boolean) => void;
  onOpenInViewer?: (path: string) => void;
}

// The output and console blocks scroll, so they take the keyboard focus to be scrolled without a mouse.
export function ResultsView({ result, run, standIn = false, stale, describe = () => "", busy, reader, onFillPdf, onOpenInViewer }: Props) {
  const wholeDollars = useRef<HTMLInputElement>(null);
  if (result === null) {
    return (
      <div class="empty-state">
        <Calculator size={32} aria-hidden="true" />
        <p>Run a solver to see the generated OpenTaxSolver output.</p>
      </div>
    );
  }
  const completed = result.statusCode === 0;
  const status = completed ? "Completed" : `Exit ${result.statusCode ?? "unknown"}`;
  const tiles = run && result.outputText ? resultSummary(findForm(run.formId).resultLines, outputRows(result.outputText)) : [];
  const canFill = completed && result.outputPath !== null && run && findForm(run.formId).pdfDataName !== null;
  return (
    <div class={standIn ? "results-grid results-grid--stand-in" : "results-grid"}>
      {standIn && <p class="stand-in-result">Stand-in totals: no tax was computed</p>}
      {stale && <p class="results-stale">Computed before your last edit</p>}
      <div class="result-meta">
        <div>
          <span>Status</span>
          <strong>{status}</strong>
        </div>
        <div>
          <span>Output file</span>
          <strong>{result.outputPath ?? "No output file was produced"}</strong>
        </div>
      </div>
      {tiles.length > 0 && (
        <div class="result-tiles">
          {tiles.map((tile) => (
            <SummaryFigure key={tile.key} tile={tile} />
          ))}
        </div>
      )}
      {canFill && (
        <section class="pdf-view">
          <div class="pdf-actions">
            <button type="button" class="button button--secondary" disabled={busy} onClick={() => onFillPdf?.(wholeDollars.current!.checked)}>
              Fill PDF forms
            </button>
            <label>
              <input ref={wholeDollars} type="checkbox" />
              Whole dollars
            </label>
            {run.pdfPath !== null && (
              <button type="button" class="button button--secondary" onClick={() => onOpenInViewer?.(run.pdfPath!)}>
                Open in viewer
              </button>
            )}
          </div>
          {run.pdfPath !== null && reader && <PdfPages path={run.pdfPath} reader={reader} />}
        </section>
      )}
      {result.outputText ? (
        <OutputTable
          outputText={result.outputText}
          beforeText={completed ? (run?.before?.outputText ?? null) : null}
          describe={describe}
        />
      ) : (
        <div class="empty-state empty-state--compact">
          <p>The solver finished without an output text file.</p>
        </div>
      )}
      {(result.stdout !== "" || result.stderr !== "") && (
        <div class="console-output">
          {result.stdout !== "" && (
            <section>
              <h3>Stdout</h3>
              {repeatsOutput(result.stdout, result.outputText) ? <p>Standard output repeats the output file.</p> : <pre tabIndex={0}>{result.stdout}</pre>}
            </section>
          )}
          {result.stderr !== "" && (
            <section>
              <h3>Stderr</h3>
              <pre tabIndex={0}>{result.stderr}</pre>
            </section>
          )}
        </div>
      )}
    </div>
  );
}

/**
 * One summary figure. A certain one under what it is, with the output's own words
 * below; an uncertain one only under its line and the output's own words, the
 * amount not made bold.
 */
function SummaryFigure({ tile }: { tile: SummaryTile }) {
  const detail = tile.uncertain
    ? `Perhaps the ${tile.caption.toLowerCase()}${tile.note ? `; ${tile.note}` : ""}`
    : [tile.words, tile.goesTo && `Goes to ${tile.goesTo}`].filter(Boolean).join(" · ");
  return (
    <div class={tile.uncertain ? "result-tile--uncertain" : undefined}>
      <span>{tile.uncertain ? tile.words || `Line ${tile.key}` : tile.caption}</span>
      {tile.uncertain ? <span class="result-tile__amount">{tile.amount}</span> : <strong>{tile.amount}</strong>}
      <small>{tile.key}</small>
      {detail && <small class="result-tile__detail">{detail}</small>}
    </div>
  );
}
