import { Calculator } from "lucide-preact";
import type { SolverRunResponse } from "../platform/commands";

// The output and console blocks scroll, so they take the keyboard focus to be scrolled without a mouse.
export function ResultsView({ result }: { result: SolverRunResponse | null }) {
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
    <div class="results-grid">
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
        <pre class="output-panel" tabIndex={0}>
          {result.output_text}
        </pre>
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
              <pre tabIndex={0}>{result.stdout}</pre>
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
