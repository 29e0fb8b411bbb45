// A staged install (DESTDIR) of the build: what lands where, whether the desktop files
// validate, and where a program run from the staged tree finds the shipped copy.
// Needs a finished build (make host); VELLTAX_BUILD_DIR names another build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(repo, process.env.VELLTAX_BUILD_DIR ?? 'build');
const appId = 'org.velltax.Velltax';
const copyPlace = 'vendor/opentaxsolver/2025';
const notFound = 'Bundled OpenTaxSolver files were not found.';

let work; // temporary folder holding every tree below
let stage; // DESTDIR of the install
let prefix; // the staged /usr

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velltax-install-'));
  stage = path.join(work, 'stage');
  prefix = path.join(stage, 'usr');
  execFileSync('cmake', ['--install', build, '--prefix', '/usr'], {
    env: { ...process.env, DESTDIR: stage },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
});

after(() => {
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// Every file below `root`, relative to it.
function filesUnder(root) {
  return fs
    .readdirSync(root, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => path.relative(root, path.join(entry.parentPath ?? entry.path, entry.name)))
    .sort();
}

function isExecutableFile(p) {
  const st = fs.statSync(p);
  return st.isFile() && (st.mode & 0o111) === 0o111;
}

// Width and height from a PNG's header chunk.
function pngSize(p) {
  const bytes = fs.readFileSync(p);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${p} is not a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// Copies the probe into `binFolder` and runs it there; it answers as a program in that place would.
function probeFrom(binFolder, { appdir, args = [] } = {}) {
  fs.mkdirSync(binFolder, { recursive: true });
  const probe = path.join(binFolder, 'velltax_bundled_probe');
  fs.copyFileSync(path.join(build, 'tests/velltax_bundled_probe'), probe);
  fs.chmodSync(probe, 0o755);
  const env = { ...process.env };
  delete env.APPDIR;
  if (appdir !== undefined) env.APPDIR = appdir;
  const run = spawnSync(probe, args, { env, encoding: 'utf8' });
  fs.rmSync(probe);
  return { status: run.status, answer: run.stdout.trim() };
}

test('the program and the shipped copy land in their places, solvers and PDF filler executable', () => {
  assert.ok(isExecutableFile(path.join(prefix, 'bin/velltax')), 'bin/velltax');
  assert.deepEqual(fs.readdirSync(path.join(prefix, 'bin')), ['velltax'], 'only the plain program is installed');
  // PDF pages are drawn by a program of their own, found in the resource folder.
  assert.ok(isExecutableFile(path.join(prefix, 'lib/Velltax/velltax-pdf-page')), 'lib/Velltax/velltax-pdf-page');
  // So is the keeper of each solver run.
  assert.ok(isExecutableFile(path.join(prefix, 'lib/Velltax/velltax-run-keeper')), 'lib/Velltax/velltax-run-keeper');

  // The assembled copy of the build, file for file, with the solvers still executable.
  const copy = path.join(prefix, 'lib/Velltax', copyPlace);
  const assembled = path.join(build, copyPlace);
  assert.deepEqual(filesUnder(copy), filesUnder(assembled));
  // Every form's template, solver and PDF data, and the PDF filler, named by the editor's catalogue.
  const catalogue = JSON.parse(fs.readFileSync(path.join(repo, 'page/src/model/catalogue.json'), 'utf8'));
  const installed = filesUnder(copy);
  for (const form of catalogue) {
    assert.ok(installed.includes(form.templatePath), form.templatePath);
    if (form.pdfDataName) {
      for (const ending of ['_meta.dat', '_pdf.dat']) {
        assert.ok(installed.includes(`src/formdata/${form.pdfDataName}${ending}`), form.pdfDataName + ending);
      }
    }
  }
  const programs = fs.readdirSync(path.join(copy, 'bin')).sort();
  assert.deepEqual(programs, [...catalogue.map((form) => form.solverName), 'universal_pdf_file_modifier'].sort());
  assert.deepEqual(
    programs.filter((name) => !isExecutableFile(path.join(copy, 'bin', name))),
    [],
  );
});

test('desktop entry and AppStream metadata validate and carry the product texts', () => {
  const desktop = path.join(prefix, 'share/applications', `${appId}.desktop`);
  const metainfo = path.join(prefix, 'share/metainfo', `${appId}.metainfo.xml`);
  execFileSync('desktop-file-validate', [desktop], { stdio: 'inherit' });
  execFileSync('appstreamcli', ['validate', '--no-net', metainfo], { stdio: ['ignore', 'ignore', 'inherit'] });

  const entry = fs.readFileSync(desktop, 'utf8');
  for (const line of [
    'Name=Velltax',
    'Comment=Desktop tax form editor for OpenTaxSolver 2025 templates',
    'Exec=velltax',
    `Icon=${appId}`,
  ]) {
    assert.match(entry, new RegExp(`^${line}$`, 'm'));
  }
  const meta = fs.readFileSync(metainfo, 'utf8');
  assert.match(meta, /<name>Velltax<\/name>/);
  assert.match(meta, /<summary>Desktop tax form editor for OpenTaxSolver 2025 templates<\/summary>/);
  assert.match(meta, /<release version="0\.1\.0"/);
  assert.match(meta, new RegExp(`<launchable type="desktop-id">${appId}\\.desktop</launchable>`));
});

test('icons sit in the hicolor theme at the size of their folder', () => {
  const hicolor = path.join(prefix, 'share/icons/hicolor');
  for (const [folder, pixels] of [
    ['32x32', 32],
    ['128x128', 128],
    ['128x128@2', 256],
    ['256x256', 256],
    ['512x512@2', 1024],
  ]) {
    assert.deepEqual(pngSize(path.join(hicolor, folder, 'apps', `${appId}.png`)), [pixels, pixels], folder);
  }
  assert.ok(fs.statSync(path.join(hicolor, 'scalable/apps', `${appId}.svg`)).isFile());
});

test('"__bundled__" resolves through the executable folder, then APPDIR, then fails', () => {
  const stagedCopy = path.join(fs.realpathSync(path.join(prefix, 'lib/Velltax')), copyPlace);
  const emptyAppdir = fs.mkdtempSync(path.join(work, 'empty-appdir-'));
  // A bin folder with no lib/Velltax beside it.
  const loneBin = path.join(work, 'elsewhere/bin');

  const cases = [
    // Beside the staged program: the staged copy, whatever APPDIR says.
    { name: 'staged prefix', bin: path.join(prefix, 'bin'), want: { status: 0, answer: stagedCopy } },
    {
      name: 'staged prefix, APPDIR elsewhere',
      bin: path.join(prefix, 'bin'),
      appdir: emptyAppdir,
      args: ['--without-source-tree'],
      want: { status: 0, answer: stagedCopy },
    },
    // Away from it, an AppImage-style tree named by APPDIR: "$APPDIR/usr/lib/Velltax".
    {
      name: 'APPDIR tree',
      bin: loneBin,
      appdir: stage,
      args: ['--without-source-tree'],
      want: { status: 0, answer: path.join(stage, 'usr/lib/Velltax', copyPlace) },
    },
    // Neither copy: the source tree this program was built from is the last resort...
    {
      name: 'neither copy, source tree present',
      bin: loneBin,
      appdir: emptyAppdir,
      want: { status: 0, answer: path.join(repo, copyPlace) },
    },
    // ...and without it the shipped copy is missing.
    {
      name: 'neither copy, no source tree',
      bin: loneBin,
      appdir: emptyAppdir,
      args: ['--without-source-tree'],
      want: { status: 1, answer: notFound },
    },
  ];
  for (const c of cases) {
    assert.deepEqual(probeFrom(c.bin, c), c.want, c.name);
  }
});
