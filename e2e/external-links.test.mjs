// The web view never leaves the program's page: a web link the user follows opens in the
// desktop's default browser (here a stand-in that records what it was given), never in the program.
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { makeHome, removeHome, startApp } from "./lib/app.mjs";
import { until } from "./lib/processes.mjs";

let home;
let app;
const opened = () => readFile(join(home, "opened-urls"), "utf8").catch(() => "");

before(async () => {
  home = await makeHome();
  const recorder = join(home, "record-url.sh");
  await writeFile(recorder, `#!/bin/sh\necho "$1" >>"${join(home, "opened-urls")}"\n`);
  await chmod(recorder, 0o755);
  await mkdir(join(home, ".local/share/applications"), { recursive: true });
  await writeFile(
    join(home, ".local/share/applications/e2e-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=E2E browser\nExec=${recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  await mkdir(join(home, ".config"), { recursive: true });
  await writeFile(
    join(home, ".config/mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=e2e-browser.desktop\nx-scheme-handler/http=e2e-browser.desktop\n",
  );
  app = await startApp({ home });
});
after(async () => {
  await app?.stop();
  if (home) await removeHome(home);
});

/** Adds a link to the page and clicks it as the user would; with `expect`, waits until the browser got it. */
async function follow(attributes, expect) {
  await app.script((attrs) => {
    document.getElementById("e2e-link")?.remove();
    const link = Object.assign(document.createElement("a"), { id: "e2e-link", textContent: "link" }, attrs);
    link.style.cssText = "position:fixed;top:0;left:0;z-index:99999;padding:8px;background:#fff";
    document.body.append(link);
  }, attributes);
  await app.click("#e2e-link");
  if (expect) await until(`the browser to get ${expect}`, async () => (await opened()).includes(expect));
}

test("a new-window web link opens in the default browser and the page stays", async () => {
  // Without the user's click nothing leaves: these come first and must never reach the browser.
  await app.script(() => {
    window.open("https://example.org/scripted-window");
    location.href = "https://example.org/scripted-navigation";
  });
  await follow({ href: "https://www.irs.gov/e2e-new-window", target: "_blank", rel: "noreferrer" }, "https://www.irs.gov/e2e-new-window");
  await follow({ href: "https://www.irs.gov/e2e-same-window" }, "https://www.irs.gov/e2e-same-window");

  assert.deepEqual((await opened()).trim().split("\n"), ["https://www.irs.gov/e2e-new-window", "https://www.irs.gov/e2e-same-window"]);
  assert.equal(await app.session.url(), "velltax://app/index.html");
  assert.equal((await app.session.windowHandles()).length, 1);
});

test("a link to a local file is neither opened nor handed on", async () => {
  await follow({ href: "file:///etc/hostname", target: "_blank" });
  await follow({ href: "https://www.irs.gov/e2e-after-file", target: "_blank" }, "https://www.irs.gov/e2e-after-file");
  assert.doesNotMatch(await opened(), /file:/);
  assert.equal(await app.session.url(), "velltax://app/index.html");
});
