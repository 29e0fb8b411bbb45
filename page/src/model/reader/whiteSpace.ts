// White space here is exactly JavaScript's `\s` / `trim()` set (U+FEFF included):
// the reading works on positions and spells the same set out by code unit.

// A table, so that the check is small enough for the engine to inline everywhere.
const WHITE_SPACE = new Uint8Array(65536);
for (const code of [9, 10, 11, 12, 13, 32, 160, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff]) WHITE_SPACE[code] = 1;
WHITE_SPACE.fill(1, 0x2000, 0x200b);

export function isWhiteSpace(code: number): boolean {
  return WHITE_SPACE[code] === 1;
}
