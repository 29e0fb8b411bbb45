// A line of a form as a person reads it: its key and what the form says it is for.

/** "L1a Wages, salaries, tips…": the key, then the start of the form's own description. */
export function lineName(key: string, description: string): string {
  const bare = key.replace(/:$/, "");
  const said = description.replace(/\s+/g, " ").trim();
  if (said === "") return bare;
  const short = said.length > 60 ? `${said.slice(0, 59).replace(/\s+\S*$/, "")}…` : said;
  return `${bare} ${short}`;
}
