/** Where the built page keeps the trades grid, a script of its own. */
export const TRADES_GRID_SCRIPT = "/assets/tradesGrid.js";
