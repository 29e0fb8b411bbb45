import { Calculator } from "lucide-preact";
import type { SolverRunResponse } from "../platform/commands";

export function ResultsView({ result, standIn = false }: { result: SolverRunResponse | null; standIn?: boolean }) {
  if (result === null) {
    return (
      <div class="empty-state">
        <Calculator size={32} aria-hidden="true" />
        <p>Run a solver to see the generated OpenTaxSolver output.</p>
      </div>
    );
  }
  const status = result.status_code === 0 ? "Completed" : `Exit ${result.status_code ?? "unknown"}`;
  return (
    <div class={standIn ? "results-grid results-grid--stand-in" : "results-grid"}>
      {standIn && <p class="stand-in-result">Stand-in totals: no tax was computed</p>}
      <div class="result-meta">
        <div>
          <span>Status</span>
          <strong>{status}</strong>
        </div>
        <div>
          <span>Output file</span>
          <strong>{result.output_path ?? "No output file was produced"}</strong>
        </div>
      </div>
      {result.output_text ? (
        <pre class="output-panel">{result.output_text}</pre>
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
              <pre>{result.stdout}</pre>
            </section>
          )}
          {result.stderr !== "" && (
            <section>
              <h3>Stderr</h3>
              <pre>{result.stderr}</pre>
            </section>
          )}
        </div>
      )}
    </div>
  );
}
