// The Debian package on this machine: its control fields and contents, `dpkg -i`, the
// installed program opening its window and loading the US 1040 template from the
// installed copy, and `dpkg -r` leaving nothing behind. Needs root and `make package`.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { homeEnvironment } from '../../e2e/lib/app.mjs';
import { startGroup, startXvfb, stopGroup, until } from '../../e2e/lib/processes.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(repo, process.env.VELLTAX_BUILD_DIR ?? 'build');
const installedTemplate =
  '/usr/lib/Velltax/vendor/opentaxsolver/2025/tax_form_files/US_1040/US_1040_template.txt';
// Waiting limit for the window and the template read; a slow machine only waits longer.
const patience = 90_000;

let deb;
let work;
let installedFiles = [];

function run(cmd, args, options = {}) {
  return execFileSync(cmd, args, { encoding: 'utf8', ...options });
}

// dpkg refuses at once while another package tool (an apt-get of a parallel build, say)
// holds its lock: wait for the lock rather than fail the test.
function dpkg(args) {
  const deadline = Date.now() + patience;
  for (;;) {
    const r = spawnSync('dpkg', args, { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
    if (r.status === 0) return;
    const locked = /lock/i.test(r.stderr ?? '');
    if (!locked || Date.now() > deadline) throw new Error(`dpkg ${args.join(' ')} failed: ${r.stderr}`);
    spawnSync('sleep', ['2']);
  }
}

function installedStatus() {
  const q = spawnSync('dpkg-query', ['-W', '-f=${db:Status-Abbrev}', 'velltax'], { encoding: 'utf8' });
  return q.status === 0 ? q.stdout.trim() : 'absent';
}

before(() => {
  assert.equal(process.getuid(), 0, 'installing the package needs root');
  const folder = path.join(build, 'packages');
  const debs = fs.existsSync(folder) ? fs.readdirSync(folder).filter((f) => /^velltax_0\.1\.0_.*\.deb$/.test(f)) : [];
  assert.equal(debs.length, 1, `one velltax_0.1.0 package in ${folder} (make package)`);
  deb = path.join(folder, debs[0]);
  // Never replace or remove a Velltax that someone installed on this machine.
  assert.ok(!installedStatus().startsWith('i'), 'velltax is already installed here; remove it first');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velltax-deb-'));
});

after(() => {
  if (installedStatus() !== 'absent' && installedStatus() !== 'un') {
    spawnSync('dpkg', ['-r', 'velltax'], { stdio: 'ignore' });
  }
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('control fields name the product, its version, description and runtime libraries', () => {
  const field = (name) => run('dpkg-deb', ['--field', deb, name]).trim();
  assert.equal(field('Package'), 'velltax');
  assert.equal(field('Version'), '0.1.0');
  assert.equal(field('Description').split('\n')[0], 'Desktop tax form editor for OpenTaxSolver 2025 templates');
  const depends = field('Depends')
    .split(',')
    .map((d) => d.trim().split(/[\s(]/)[0]);
  for (const lib of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libbrotli1', 'libc6', 'libstdc++6']) {
    assert.ok(depends.includes(lib), `Depends names ${lib}: ${depends.join(', ')}`);
  }

  const contents = run('dpkg-deb', ['--contents', deb]);
  const paths = contents.split('\n').map((line) => line.split(/\s+/).slice(5).join(' ').replace(/^\./, ''));
  assert.ok(paths.includes('/usr/bin/velltax'));
  assert.ok(paths.includes(installedTemplate));
  assert.ok(!paths.some((p) => p.includes('velltax-automation') || p.includes('probe')), 'no test programs');
});

test('dpkg -i installs it; the installed program opens its window and loads the US 1040 template', async () => {
  dpkg(['-i', deb]);
  assert.match(installedStatus(), /^ii/);
  installedFiles = run('dpkg-query', ['-L', 'velltax']).split('\n').filter(Boolean);
  assert.ok(installedFiles.includes('/usr/bin/velltax'));

  const { process: xvfb, display } = await startXvfb();
  let program;
  let watcher;
  try {
    // A fresh home, so the page starts on its first form (US 1040) and the shipped copy.
    // The same surroundings as the end-to-end runs: its own XDG folders, no session bus.
    const env = await homeEnvironment(path.join(work, 'home'), display);
    delete env.APPDIR;
    // The kernel tells when the installed template is opened; the program itself runs
    // untraced, exactly as a user starts it.
    watcher = startGroup('inotifywait', ['-m', '-e', 'open', '--format', '%e %w', installedTemplate]);
    await until('the watch on the installed template', () => /Watches established/.test(watcher.output), patience);
    program = startGroup('/usr/bin/velltax', [], { env });
    const stillRunning = () => {
      if (program.exitCode !== null) assert.fail(`velltax ended with ${program.exitCode}: ${program.output}`);
    };
    const seen = (what, probe) =>
      until(what, () => {
        stillRunning();
        return probe();
      }, patience).catch((error) => {
        // What the program printed, and whether its web engine runs, are the first clues when
        // it never gets there.
        const ps = spawnSync('ps', ['-eo', 'pid,stat,etime,args'], { encoding: 'utf8' }).stdout ?? '';
        const engine = ps.split('\n').filter((line) => /velltax|WebKit/.test(line)).join('\n');
        error.message += `\nvelltax printed: ${program.output || '(nothing)'}\nits processes:\n${engine}`;
        throw error;
      });

    await seen('the "Velltax" window', () => {
      const tree = spawnSync('xwininfo', ['-root', '-tree'], { env, encoding: 'utf8' }).stdout ?? '';
      return /"Velltax"/.test(tree);
    });
    await seen('the template read from the installed copy', () =>
      watcher.output.includes(`OPEN ${installedTemplate}`),
    );
  } finally {
    await stopGroup(program);
    await stopGroup(watcher);
    await stopGroup(xvfb);
  }
});

test('dpkg -r removes every file it installed', () => {
  assert.ok(installedFiles.length > 0, 'the install test ran first');
  dpkg(['-r', 'velltax']);
  assert.match(installedStatus(), /^(absent|un)/);
  const left = installedFiles.filter((p) => fs.existsSync(p) && !fs.statSync(p).isDirectory());
  assert.deepEqual(left, []);
  assert.ok(!fs.existsSync('/usr/lib/Velltax'), '/usr/lib/Velltax is gone');
});
