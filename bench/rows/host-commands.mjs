// Rows 6 and 7: the host's commands through the dispatcher, measured by the bench's C++
// programs (see bench/host/).
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";

import { median, ms, ratio } from "../lib/stats.mjs";

function runJson(program, args) {
  const out = execFileSync(program, args, { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
  return JSON.parse(out.trim().split("\n").pop());
}

export function solverRows({ benchBuildDir, workDir, runs = 500 }) {
  const scratch = join(workDir, "solver");
  rmSync(scratch, { recursive: true, force: true });
  mkdirSync(scratch, { recursive: true });
  const result = runJson(join(benchBuildDir, "velltax-bench-solver"), [
    join(benchBuildDir, "velltax-bench-trivial-solver"),
    scratch,
    String(runs),
  ]);
  const r = ratio(result.velltax_ms.median, result.baseline_ms.median);
  return {
    rows: [
      {
        id: "6",
        figure: `solver run through the dispatcher, per run (${runs} runs)`,
        value: ms(result.velltax_ms.median),
        baseline: `${ms(result.baseline_ms.median)} (posix_spawn, wait, read output)`,
        ratio: r,
        target: "≤ 1.3 ×",
        met: r <= 1.3,
      },
    ],
    notes: [
      `Solver runs: 10th–90th percentile Velltax ${ms(result.velltax_ms.p10)}–${ms(result.velltax_ms.p90)}, baseline ${ms(result.baseline_ms.p10)}–${ms(result.baseline_ms.p90)}. The direct run after saving its input as the program saves the user's files (write_text: flushed to disk, put in place; the program writes the solver input plainly): ${ms(result.saved_input_baseline_ms.median)}.`,
    ],
  };
}

const FILE_BYTES = 64 * 1024 * 1024;

export function largeFileRows({ benchBuildDir, workDir, runs = 5 }) {
  const program = join(benchBuildDir, "velltax-bench-large-files");
  const scratch = join(workDir, "large-files");
  mkdirSync(scratch, { recursive: true });
  const source = join(scratch, "large.txt");
  const target = join(scratch, "large-written.txt");
  if (!existsSync(source) || statSync(source).size !== FILE_BYTES) {
    execFileSync(program, ["generate", source, String(FILE_BYTES)], { stdio: "inherit" });
  }
  const ways = [
    "velltax-read",
    "plain-read",
    "velltax-write",
    "plain-write",
    "plain-write-fsync",
    "read-text",
    "plain-read-huge",
  ];
  const results = Object.fromEntries(ways.map((way) => [way, []]));
  for (let r = 0; r < runs; r++) {
    const order = r % 2 === 0 ? ways : [...ways].reverse();
    for (const way of order) results[way].push(runJson(program, ["measure", way, source, target]));
  }
  rmSync(target, { force: true });
  const time = (way) => median(results[way].map((x) => x.ms));
  // Copies of the file held at the peak, beyond what the process held before it began.
  const copies = (way) => Math.max(...results[way].map((x) => ((x.peak_kib - x.start_kib) * 1024) / FILE_BYTES));
  const rows = [];
  for (const [kind, command] of [
    ["read", "read_text_file"],
    ["write", "write_text_file"],
  ]) {
    const r = ratio(time(`velltax-${kind}`), time(`plain-${kind}`));
    const peak = copies(`velltax-${kind}`);
    rows.push({
      id: "7",
      figure: `${command} of a 64 MiB text, with its JSON`,
      value: `${ms(time(`velltax-${kind}`))}; peak ${peak.toFixed(2)} copies`,
      baseline: `${ms(time(`plain-${kind}`))}; peak ${copies(`plain-${kind}`).toFixed(2)} copies (plain ${kind})`,
      ratio: r,
      target: "≤ 3 ×; ≤ 4 copies",
      met: r <= 3 && peak <= 4,
    });
  }
  return {
    rows,
    notes: [
      `Large files: median of ${runs} runs each, one process per run; a copy is the file's size (${FILE_BYTES.toLocaleString("en-US")} B) of resident memory above the process's own at its start. The write is given the request as it arrives from the page (the JSON text with the content).`,
      `A plain write that also flushes to disk (fsync, as the program's save does): ${ms(time("plain-write-fsync"))}. Of the dispatcher's times, reading the request's JSON took ${ms(median(results["velltax-read"].map((x) => x.parse_ms)))} (read) and ${ms(median(results["velltax-write"].map((x) => x.parse_ms)))} (write); the host's file read with its UTF-8 check alone, without JSON, ${ms(time("read-text"))}; a plain read into room in huge pages, as the host reserves it, ${ms(time("plain-read-huge"))}.`,
    ],
  };
}
