import { defineConfig } from "vite";
import { fileURLToPath } from "node:url";
import { EDITOR_SCRIPT } from "./src/ui/editorScript.ts";

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// The built page becomes the asset table compiled into the host, so the output
// goes to the project's dist/: index.html with its one script and one stylesheet, and
// the raw view's editor, an entry of its own that the main script fetches by its fixed
// name the first time it is shown. The views the start does not show are chunks the
// main script imports on first use, each with its own stylesheet. The automation
// script is for the end-to-end tests and the benchmarks only; the page never loads it.
export default defineConfig({
  root: here("."),
  base: "/",
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
  build: {
    outDir: here("../dist"),
    emptyOutDir: true,
    modulePreload: false,
    cssCodeSplit: true,
    assetsInlineLimit: 0,
    rolldownOptions: {
      input: {
        index: here("index.html"),
        rawEditor: here("src/ui/rawEditor.ts"),
        automation: here("src/testing/automation.ts"),
      },
      preserveEntrySignatures: "strict",
      output: {
        entryFileNames: (chunk: { name: string }) =>
          chunk.name === "rawEditor"
            ? EDITOR_SCRIPT.slice(1)
            : chunk.name === "automation"
              ? "assets/automation.js"
              : "assets/[name]-[hash].js",
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "tests/**/*.test.ts"],
    setupFiles: ["src/testing/concerns.ts"],
    // The property tests read thousands of texts; a busy two-core machine needs more than 5 s.
    testTimeout: 30000,
  },
} as any);
