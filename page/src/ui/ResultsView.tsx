import "./results.css";
import { Calculator } from "lucide-preact";
import { useRef } from "preact/hooks";
import { findForm } from "../model/catalogue";
import { outputRows, repeatsOutput, resultSummary, type OutputRow, type SummaryTile } from "../model/results";
import { runFailureText, runSucceeded } from "../model/runOutcome";
import type { SolverRun } from "../platform/commands";
import type { ResultRun } from "../store/editorState";
import { OutputTable } from "./OutputTable";
import { PdfPages, type PdfReader } from "./PdfPages";

/** A form's output file beside it, read from the disk: its latest answer when the editor holds no later run. */
export interface SavedOutput {
  path: string;
  text: string;
  /** The output file's time, in milliseconds. */
  modified: number;
  formId: string;
  /** The file or a file it reads changed since. */
  stale: boolean;
  /** Why the form's last run failed, in plain words; "" when it did not. */
  failure: string;
}

interface Props {
  result: SolverRun | null;
  /** When the result came, in milliseconds. */
  resultAt?: number;
  /** The output beside the open file, shown instead of `result` as the later answer. */
  saved?: SavedOutput | null;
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
const timeText = (ms: number) => new Date(ms).toLocaleString();

export function ResultsView({ result, resultAt, saved, run, standIn = false, stale, describe = () => "", busy, reader, onFillPdf, onOpenInViewer }: Props) {
  const wholeDollars = useRef<HTMLInputElement>(null);
  if (saved) return <SavedResult saved={saved} standIn={standIn} stale={stale} describe={describe} />;
  if (result === null) {
    return (
      <div class="empty-state">
        <Calculator size={32} aria-hidden="true" />
        <p>Run a solver to see the generated OpenTaxSolver output.</p>
      </div>
    );
  }
  // A solver that printed an `ERROR` line or the wrong-program warning failed, even when it exited 0.
  const completed = runSucceeded(result);
  const status = completed ? "Completed" : result.statusCode === 0 ? "Failed (exit 0)" : `Exit ${result.statusCode ?? "unknown"}`;
  // A failed run's output stays readable below, but its figures are not summed up as if they were good.
  const tiles = completed && run && result.outputText ? resultSummary(findForm(run.formId).resultLines, outputRows(result.outputText)) : [];
  const canFill = completed && result.outputPath !== null && run && findForm(run.formId).pdfDataName !== null;
  return (
    <div class={standIn ? "results-grid results-grid--stand-in" : "results-grid"}>
      <ResultHead
        standIn={standIn}
        stale={stale}
        status={status}
        outputPath={result.outputPath ?? "No output file was produced"}
        at={resultAt}
        failure={completed ? "" : runFailureText(result)}
        tiles={tiles}
      />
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
  if (tile.part === "verdict") {
    // A sentence, in the output's own words, not an amount.
    return (
      <div class="result-tile--verdict">
        <span>{tile.caption}</span>
        <strong>{tile.words}</strong>
        <small>{tile.key}</small>
      </div>
    );
  }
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

/** The output file beside the open file, as the latest answer of its form: its figures, or its failure, with its time. */
function SavedResult({
  saved,
  standIn,
  stale,
  describe,
}: {
  saved: SavedOutput;
  standIn: boolean;
  stale?: boolean;
  describe: (row: OutputRow) => string;
}) {
  const failed = saved.failure !== "";
  const tiles = failed ? [] : resultSummary(findForm(saved.formId).resultLines, outputRows(saved.text));
  return (
    <div class={standIn ? "results-grid results-grid--stand-in" : "results-grid"}>
      <ResultHead
        standIn={standIn}
        stale={stale}
        status={failed ? "Failed" : "Output file"}
        outputPath={saved.path}
        at={saved.modified}
        failure={saved.failure}
        tiles={tiles}
      />
      <OutputTable outputText={saved.text} beforeText={null} describe={describe} />
    </div>
  );
}

/** What a result is, above its output: the stand-in's and staleness's notes, status, file, time, failure and summary figures. */
function ResultHead(props: {
  standIn: boolean;
  stale?: boolean;
  status: string;
  outputPath: string;
  at: number | undefined;
  failure: string;
  tiles: readonly SummaryTile[];
}) {
  const { standIn, stale, status, outputPath, at, failure, tiles } = props;
  return (
    <>
      {standIn && <p class="stand-in-result">Stand-in totals: no tax was computed</p>}
      {stale && <p class="results-stale">Computed before your last edit</p>}
      <div class="result-meta">
        <div>
          <span>Status</span>
          <strong>{status}</strong>
        </div>
        <div>
          <span>Output file</span>
          <strong>{outputPath}</strong>
        </div>
        {at !== undefined && (
          <div>
            <span>Computed</span>
            <strong>{timeText(at)}</strong>
          </div>
        )}
      </div>
      {failure !== "" && <p class="results-failed">{failure}</p>}
      {tiles.length > 0 && (
        <div class="result-tiles">
          {tiles.map((tile) => (
            <SummaryFigure key={tile.key} tile={tile} />
          ))}
        </div>
      )}
    </>
  );
}
