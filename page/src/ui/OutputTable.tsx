import { useMemo, useState } from "preact/hooks";
import { filterRows, outputRows, valuesByKey, type OutputRow } from "../model/results";

interface Props {
  outputText: string;
  /** Output of the previous successful run of the same form, for the "Before" column. */
  beforeText: string | null;
  /** What a row is: its own words, or the input line it echoes. */
  describe: (row: OutputRow) => string;
}

/** The output's `{key} = {value}` lines as rows, with a search box and the plain text one click away. */
export function OutputTable({ outputText, beforeText, describe }: Props) {
  const [search, setSearch] = useState("");
  const rows = useMemo(() => outputRows(outputText), [outputText]);
  const before = useMemo(() => beforeText !== null && valuesByKey(outputRows(beforeText)), [beforeText]);
  const shown = filterRows(rows, search, describe);
  return (
    <section class="output-table">
      <label class="search-box">
        <span>Search output</span>
        <input type="text" value={search} spellcheck={false} onInput={(event) => setSearch(event.currentTarget.value)} />
      </label>
      <table>
        <thead>
          <tr>
            <th>Key</th>
            <th>Description</th>
            {before && <th>Before</th>}
            <th>Value</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((row, index) => {
            const old = before && before.get(row.key);
            return (
              <tr key={index} class={before && old !== row.value ? "is-changed" : undefined}>
                <td>{row.key}</td>
                <td>{describe(row)}</td>
                {before && <td>{old}</td>}
                <td>{row.value}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <details>
        <summary>Show output text</summary>
        <pre class="output-panel" tabIndex={0}>
          {outputText}
        </pre>
      </details>
    </section>
  );
}
