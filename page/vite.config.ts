import { defineConfig } from "vite";
import { fileURLToPath } from "node:url";

// The built page becomes the asset table compiled into the host, so the output
// goes to the project's dist/ and holds exactly index.html, one script and one stylesheet.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "/",
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
    modulePreload: false,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "tests/**/*.test.ts"],
    // The property tests read thousands of texts; a busy two-core machine needs more than 5 s.
    testTimeout: 30000,
  },
} as any);
