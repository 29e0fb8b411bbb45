// The tests drive the store's actions one step at a time, as the page does once it has fetched
// the code of every concern while idle: fetched here before any test runs.

import { loadConcerns } from "../store/editorStore";

await loadConcerns();
