// One round trip per command from the page's real command client to the host and back.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { chmod, copyFile, mkdir, mkdtemp, readdir, readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { buildDir, startApp } from "./lib/app.mjs";

// The stand-in solver the host's unit tests build: it obeys the instructions in its input file.
const testSolver = join(buildDir, "tests/velltax_test_solver");
const shippedCopy = join(buildDir, "vendor/opentaxsolver/2025");
const us1040 = "tax_form_files/US_1040/US_1040_template.txt";

let app;
let scratch;
before(async () => {
  scratch = await mkdtemp(join(tmpdir(), "velltax-e2e-commands-"));
  app = await startApp();
});
after(async () => {
  await app?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test("read_template reads the shipped US 1040 template, or a template of a named folder", async () => {
  if (existsSync(join(shippedCopy, us1040))) {
    const reply = await app.invoke("read_template", { otsRoot: "__bundled__", templatePath: us1040 });
    assert.deepEqual(reply, { value: { content: await readFile(join(shippedCopy, us1040), "utf8") } });
  }
  const ots = join(scratch, "ots");
  await mkdir(join(ots, "tax_form_files/US_1040"), { recursive: true });
  await writeFile(join(ots, us1040), "Title:  US 1040\r\nL1\t;\n");
  assert.deepEqual(await app.invoke("read_template", { otsRoot: ` ${ots} `, templatePath: us1040 }), {
    value: { content: "Title:  US 1040\r\nL1\t;\n" },
  });
  assert.deepEqual(await app.invoke("read_template", { otsRoot: ots, templatePath: "../secrets.txt" }), {
    rejected: "Path cannot leave the OpenTaxSolver folder.",
    type: "string",
  });
});

test("write_text_file then read_text_file give back the same bytes", async () => {
  const path = join(scratch, "return.txt");
  const content = "\uFEFFL1  1000 ;\r\nL2 é ;";
  const written = await app.invoke("write_text_file", { path, content });
  // The stamp names the version written: device, inode, size, modification and change times, and
  // the inode's generation where the file system keeps one.
  const { dev, ino, size, mtimeNs, ctimeNs } = await stat(path, { bigint: true });
  const stamp = written.value.stamp;
  assert.match(stamp, new RegExp(`^${dev}:${ino}:${size}:${mtimeNs}:${ctimeNs}(:\\d+)?$`));
  assert.deepEqual(written, { value: { path, stamp } });
  assert.deepEqual(await readFile(path), Buffer.from(content, "utf8"));
  assert.deepEqual(await app.invoke("read_text_file", { path }), { value: { content, stamp } });
  assert.deepEqual(await app.invoke("read_text_file", { path: "" }), {
    rejected: "Could not read file : No such file or directory (os error 2)",
    type: "string",
  });
});

// Window commands and the command table alike: a NUL would cut a name short for the system.
test("a name holding a NUL is refused by every command, the window's too", async () => {
  const nul = join(scratch, "a\u0000b.txt");
  const refused = { rejected: "Path must not contain a NUL character.", type: "string" };
  assert.deepEqual(await app.invoke("watch_file", { path: nul }), refused);
  assert.deepEqual(await app.invoke("keep_working_text", { text: "L1 5 ;\u0000", path: nul }), refused);
  assert.deepEqual(await app.invoke("set_unsaved_changes", { unsaved: true, fileName: "a\u0000b.txt" }), {
    rejected: "File name must not contain a NUL character.",
    type: "string",
  });
  assert.deepEqual(await app.invoke("read_text_file", { path: nul }), refused);
  // A file's text may hold one like any other character.
  assert.deepEqual(await app.invoke("keep_working_text", { text: "L1 5 ;\u0000", path: join(scratch, "r.txt") }), { value: {} });
  assert.deepEqual(await app.invoke("keep_working_text", { text: null, path: "" }), { value: {} });
});

test("run_solver runs a solver in a named folder and answers with the whole record", async () => {
  assert.ok(existsSync(testSolver), `${testSolver} is missing: build the host first (make host)`);
  const ots = join(scratch, "ots-run");
  await mkdir(join(ots, "bin"), { recursive: true });
  await copyFile(testSolver, join(ots, "bin/taxsolve_test"));
  await chmod(join(ots, "bin/taxsolve_test"), 0o755);

  const content = "out computing\nerr a warning\noutput Total 42\nexit 3\n";
  const args = { otsRoot: ots, solverName: "taxsolve_test", inputFileName: " mine.txt ", content };
  // The key order is looked at in the page: the driver's own serialization does not keep it.
  const reply = await app.asyncScript(
    (a) =>
      window.webkit.messageHandlers.velltax
        .postMessage(JSON.stringify({ command: "run_solver", args: a }))
        .then((reply) => JSON.parse(reply).result)
        .then((record) => ({ keys: Object.keys(record), record })),
    args,
  );
  // The program's runtime folder is its own temporary home's; the scratch folder is private there.
  const work = join(app.home, ".runtime/velltax");
  assert.deepEqual(reply.value.keys, ["status_code", "stdout", "stderr", "output_path", "output_text"]);
  assert.deepEqual(reply.value.record, {
    status_code: 3,
    stdout: "computing\n",
    stderr: "a warning\n",
    output_path: join(work, "mine_out.txt"),
    output_text: "Total 42",
  });
  assert.equal(await readFile(join(work, "mine.txt"), "utf8"), content);
  assert.equal((await stat(work)).mode & 0o777, 0o700);
  assert.equal((await stat(join(work, "mine.txt"))).mode & 0o777, 0o600);
});

test("run_solver_on_file saves the return and computes it in its folder, leaving only the output beside it", async () => {
  const ots = join(scratch, "ots-run");
  const returns = join(app.home, "returns");
  await mkdir(returns, { recursive: true });
  const content = "args\necho-input\n";
  const reply = await app.invoke("run_solver_on_file", { otsRoot: ots, solverName: "taxsolve_test", path: "~/returns/-mine.txt", content });
  assert.equal(reply.value.status_code, 0);
  assert.match(reply.value.stdout, /\|\.\/-mine\.txt\|/);
  assert.equal(reply.value.output_path, join(returns, "-mine_out.txt"));
  assert.equal(reply.value.output_text, content);
  assert.deepEqual((await readdir(returns)).sort(), ["-mine.txt", "-mine_out.txt"]);
  assert.deepEqual(await app.invoke("stop_solver", {}), { value: { stopped: false } });
});
