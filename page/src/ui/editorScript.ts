/** Where the built page keeps the raw view's editor, a script of its own. */
export const EDITOR_SCRIPT = "/assets/rawEditor.js";
