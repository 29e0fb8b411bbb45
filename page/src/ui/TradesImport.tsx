// "Import trades": a broker's export read, its columns matched (the user names those no
// rule matches), its trades converted and shown with their problems, and only then the
// spreadsheet written beside the return and named on the line.

import { useMemo, useState } from "preact/hooks";
import { COLUMNS } from "../model/trades/checks";
import {
  convertTrades,
  matchColumns,
  missingRoles,
  readBrokerFile,
  ROLE_NAMES,
  ROLES,
  spreadsheetText,
  type BrokerTable,
  type ColumnMatch,
  type Role,
} from "../model/trades/brokerImport";
import { folderOf } from "../model/outputFiles";
import { spreadsheetPath } from "../model/trades/paths";
import type { CommandClient } from "../platform/commands";
import { failureCode } from "../platform/invoke";
import { errorText } from "./errorText";

export interface TradesImportProps {
  /** The return's file; relative names are written beside it. */
  returnPath: string;
  /** The spreadsheet name offered. */
  suggested: string;
  client: Pick<CommandClient, "readTextFile" | "writeTextFile" | "choosePath">;
  /** The spreadsheet is written: the line is to name it (by its full path, which resolves wherever the solver runs). */
  onWritten: (name: string, path: string) => void;
  /** Given from the grid: the converted trades go to it as new rows instead of to a file. */
  onRows?: (rows: string[][]) => void;
  onClose: () => void;
}

// Converted rows shown in the preview; all are written.
const PREVIEW = 200;

/** The largest broker's file read: a larger one is refused, with its size, before the page takes any of it. */
export const BROKER_FILE_MOST = 50 * 1024 * 1024;

/** Whether a file stands at `path`: only "no such file" says there is none; a file that cannot be read is still there. */
export const fileExists = (client: Pick<CommandClient, "readTextFile">, path: string): Promise<boolean> =>
  client.readTextFile(path).then(
    () => true,
    (failure: unknown) => failureCode(failure) !== "not_found",
  );

export function TradesImport({ returnPath, suggested, client, onWritten, onRows, onClose }: TradesImportProps) {
  const [source, setSource] = useState("");
  const [table, setTable] = useState<BrokerTable | null>(null);
  const [match, setMatch] = useState<ColumnMatch>({});
  const [name, setName] = useState(suggested);
  const [message, setMessage] = useState("");
  const [replacing, setReplacing] = useState<string | null>(null);

  const read = async (path: string) => {
    setSource(path);
    setTable(null);
    try {
      const reading = readBrokerFile((await client.readTextFile(path, BROKER_FILE_MOST)).content);
      if (!reading.ok) {
        setMessage(reading.reason);
        return;
      }
      setTable(reading.table);
      setMatch(matchColumns(reading.table.header));
      setMessage("");
    } catch (error) {
      setMessage(errorText(error));
    }
  };

  const choose = async () => {
    try {
      const { path } = await client.choosePath("open", returnPath === "" ? "~/" : folderOf(returnPath) + "/");
      if (path) await read(path);
    } catch (error) {
      setMessage(errorText(error));
    }
  };

  const missing = missingRoles(match);
  const trades = useMemo(() => (table && missing.length === 0 ? convertTrades(table, match) : []), [table, match, missing.length]);
  const withProblems = trades.filter((t) => t.problems.length > 0).length;

  const write = async (path: string, replace: boolean) => {
    try {
      if (!replace && (await fileExists(client, path))) {
        setReplacing(path);
        return;
      }
      setReplacing(null);
      await client.writeTextFile(path, spreadsheetText(trades, name.trim()));
      // The line names the file by its full path, as "New return" names outputs: a name relative
      // to the return's folder would not resolve where OpenTaxSolver's own program runs the solver.
      onWritten(path, path);
    } catch (error) {
      setMessage(errorText(error));
    }
  };

  const onWrite = () => {
    const place = spreadsheetPath(name, returnPath);
    if (!/\.(csv|tsv|txt)$/i.test(name.trim())) setMessage("The spreadsheet's name must end in .csv, .tsv or .txt.");
    else if (!place.ok) setMessage(place.reason);
    else void write(place.path, false);
  };

  const setRole = (role: Role, value: string) =>
    setMatch((m) => {
      const next = { ...m };
      if (value === "") delete next[role];
      else next[role] = Number(value);
      return next;
    });

  return (
    <div class="trades-grid trades-import" role="dialog" aria-label="Import trades">
      <header class="trades-grid__header">
        <h2>Import trades</h2>
        <div class="trades-grid__actions">
          <button type="button" class="button button--secondary" onClick={() => void choose()}>
            Choose broker file…
          </button>
          <button type="button" class="button button--secondary" onClick={onClose}>
            Close
          </button>
        </div>
      </header>
      {source !== "" && <p class="trades-grid__path">{source}</p>}
      {message !== "" && (
        <p class="trades-grid__failure" role="alert">
          {message}
        </p>
      )}
      {replacing !== null && (
        <div class="trades-grid__question" role="alertdialog" aria-label="Replace file">
          <p>{replacing} already exists. Replace it with the imported trades?</p>
          <button type="button" class="button button--primary" onClick={() => void write(replacing, true)}>
            Replace
          </button>
          <button type="button" class="button button--secondary" onClick={() => setReplacing(null)}>
            Cancel
          </button>
        </div>
      )}
      {table && (
        <>
          <fieldset class="trades-import__columns">
            <legend>Columns of the broker's file</legend>
            {ROLES.map((role) => (
              <label key={role} class={missing.includes(role) ? "trades-import__missing" : undefined}>
                <span>
                  {ROLE_NAMES[role]}
                  {missing.includes(role) && " (which column?)"}
                </span>
                <select value={match[role] === undefined ? "" : String(match[role])} onChange={(e) => setRole(role, e.currentTarget.value)}>
                  <option value="">None</option>
                  {table.header.map((column, i) => (
                    <option key={i} value={String(i)}>
                      {column || `Column ${i + 1}`}
                    </option>
                  ))}
                </select>
              </label>
            ))}
          </fieldset>
          {missing.length === 0 && (
            <>
              <p class="trades-import__summary" role="status">
                {trades.length} {trades.length === 1 ? "trade" : "trades"} converted
                {withProblems > 0 ? `; ${withProblems} with problems the solver would stop on, marked below.` : ", none with problems."}
              </p>
              <div class="trades-grid__scroll">
                <table class="trades-grid__table trades-import__preview">
                  <thead>
                    <tr>
                      {COLUMNS.map((c) => (
                        <th scope="col" key={c}>
                          {c.replace("_", " ")}
                        </th>
                      ))}
                      <th scope="col">Problems</th>
                    </tr>
                  </thead>
                  <tbody>
                    {trades.slice(0, PREVIEW).map((t, r) => (
                      <tr key={r} class={t.problems.length > 0 ? "trades-import__refused" : undefined}>
                        {t.cells.map((cell, c) => (
                          <td key={c}>{cell}</td>
                        ))}
                        <td class="trades-grid__problem">{t.problems.map((p) => p.reason).join(" ")}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              {onRows ? (
                <div class="trades-import__write">
                  <button type="button" class="button button--primary" disabled={trades.length === 0} onClick={() => onRows(trades.map((t) => t.cells))}>
                    Add {trades.length === 1 ? "1 trade" : `${trades.length} trades`} to the grid
                  </button>
                </div>
              ) : (
                <div class="trades-import__write">
                  <label>
                    <span>Spreadsheet beside the return</span>
                    <input type="text" value={name} spellcheck={false} onInput={(e) => setName(e.currentTarget.value)} />
                  </label>
                  <button type="button" class="button button--primary" disabled={trades.length === 0} onClick={onWrite}>
                    Write spreadsheet and name it on the line
                  </button>
                </div>
              )}
            </>
          )}
        </>
      )}
    </div>
  );
}
