// Row 1: the bytes of the built page script and stylesheet, raw and Brotli-compressed, as the
// program embeds them. Baseline: the reference build of this design (fixed figures).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { bytes, ratio } from "../lib/stats.mjs";

const KB = 1024;
const reference = {
  script: { raw: 224339, brotli: 64803 },
  stylesheet: { raw: 8762, brotli: 1923 },
};

function brotliSize(data) {
  return brotliCompressSync(data, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  }).length;
}

/** The script and stylesheet the document refers to. */
function pageFiles(distDir) {
  const html = readFileSync(join(distDir, "index.html"), "utf8");
  const script = html.match(/<script[^>]*\ssrc="\/?([^"]+\.js)"/)?.[1];
  const stylesheet = html.match(/<link[^>]*\shref="\/?([^"]+\.css)"/)?.[1];
  if (!script || !stylesheet) throw new Error(`${distDir}/index.html names no script or no stylesheet`);
  return { script: join(distDir, script), stylesheet: join(distDir, stylesheet) };
}

export function pageSizeRows({ distDir }) {
  const files = pageFiles(distDir);
  const rows = [];
  for (const [kind, name, limitKb] of [
    ["script", "page script", 60],
    ["stylesheet", "stylesheet", 10],
  ]) {
    const data = readFileSync(files[kind]);
    const raw = data.length;
    const brotli = brotliSize(data);
    const limit = limitKb * KB;
    rows.push({
      id: "1",
      figure: `${name}, raw`,
      value: bytes(raw),
      baseline: `${bytes(reference[kind].raw)} (reference build)`,
      ratio: ratio(raw, reference[kind].raw),
      target: `≤ ${limitKb} KB (${limit.toLocaleString("en-US")} B)`,
      met: raw <= limit,
    });
    rows.push({
      id: "1",
      figure: `${name}, Brotli`,
      value: bytes(brotli),
      baseline: `${bytes(reference[kind].brotli)} (reference build)`,
      ratio: ratio(brotli, reference[kind].brotli),
      target: "—",
      met: null,
    });
  }
  return rows;
}
