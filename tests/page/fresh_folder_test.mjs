// The page's build over folders found in each state it may meet: one an
// earlier build left (files of scripts since renamed or dropped, listed in
// its manifest, and stale copies of what it writes), one holding a user's
// files beside an earlier build's, and folders no build wrote (a user's web
// files, a source tree given by mistake, a subfolder), which it refuses in
// one line and leaves as they were, the other folder too. Afterwards the
// page's folder holds exactly the files the build names as its outputs,
// written now, with no one's file removed but the build's own.
//   node fresh_folder_test.mjs <folder> <outputs, joined by |> -- <the build's command, writing into folder>
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { argv } from 'node:process';

const [folder, outputs, dashes, ...command] = argv.slice(2);
assert.equal(dashes, '--', 'usage: fresh_folder_test.mjs <folder> <outputs> -- <command>');
assert.ok(command.includes(folder), 'the command does not write into the folder');
const modules = `${folder}-modules`;
const outside = `${folder}-outside.txt`;
const MANIFEST = '.twinflux-page';
const names = outputs.split('|').sort();
assert.ok(names.includes(MANIFEST), `the build names no ${MANIFEST} among its outputs`);
const STALE = 'left by an earlier build\n';
const USERS = 'a user\'s own\n';

// The build with the folder given as `given` in place of the test's folder.
function build(given = folder) {
  const run = spawnSync(command[0], command.slice(1).map((a) => (a === folder ? given : a)), { encoding: 'utf8' });
  assert.ok(run.status !== null, `the build ended on ${run.signal}`);
  return run;
}
const listing = (dir, prefix = '') => (existsSync(dir) ? readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? listing(join(dir, e.name), `${prefix}${e.name}/`) : [`${prefix}${e.name}`]).sort() : []);
const contents = (dir) => Object.fromEntries(listing(dir).map((name) => [name, readFileSync(join(dir, name), 'utf8')]));
function plant(file, text) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, text);
}
// Files as an earlier build leaves them: there, and in its folder's manifest.
function plantListed(root, name) {
  plant(join(root, name), STALE);
  appendFileSync(join(root, MANIFEST), `${name}\n`);
}
function earlierBuild() {
  assert.equal(build().status, 0, 'the first build into empty folders failed');
}
function assertBuilt(run) {
  assert.equal(run.status, 0, `the build failed: ${run.stderr}`);
  assert.deepEqual(listing(folder).filter((n) => !kept(n)), names, 'the page folder holds what the build writes and the user\'s files');
  for (const name of names) assert.notEqual(readFileSync(join(folder, name), 'utf8'), STALE, `${name} was not written`);
  assert.ok(listing(modules).includes('package.json') && listing(modules).includes(MANIFEST), 'no modules written');
}
let kept = () => false;

// Each case: what it plants in the folders, and what it checks after.
const cases = [
  {
    name: 'an earlier build\'s folders, with files it no longer writes',
    plant() {
      earlierBuild();
      for (const name of names.filter((n) => n !== MANIFEST)) plant(join(folder, name), STALE);
      for (const name of ['explore_worker_old.js', 'old.wasm']) plantListed(folder, name);
      for (const name of ['explore/old_worker.js', 'gone/deeper/module.js']) plantListed(modules, name);
    },
    check(run) {
      assertBuilt(run);
      for (const file of [join(folder, 'explore_worker_old.js'), join(folder, 'old.wasm'), join(modules, 'explore/old_worker.js')]) {
        assert.ok(!existsSync(file), `${file} is still there`);
      }
      assert.ok(!existsSync(join(modules, 'gone')), 'a folder emptied of stale files is still there');
      for (const root of [folder, modules]) {
        const listed = readFileSync(join(root, MANIFEST), 'utf8').split('\n').filter((l) => l && !l.startsWith('#')).sort();
        assert.deepEqual(listed, listing(root).filter((n) => n !== MANIFEST), `${root}'s manifest is not what the build wrote`);
      }
    },
  },
  {
    name: 'a user\'s files, a subfolder among them, beside an earlier build\'s',
    plant() {
      earlierBuild();
      for (const name of ['about.html', 'notes.json', 'pictures/a.png']) plant(join(folder, name), USERS);
      plant(join(modules, 'lib/util.js'), USERS);
      kept = (name) => ['about.html', 'notes.json', 'pictures/a.png'].includes(name);
    },
    check(run) {
      assertBuilt(run);
      for (const file of ['about.html', 'notes.json', 'pictures/a.png'].map((n) => join(folder, n)).concat(join(modules, 'lib/util.js'))) {
        assert.equal(existsSync(file) && readFileSync(file, 'utf8'), USERS, `${file}, a user's, was removed or changed`);
      }
    },
  },
  {
    name: 'the page folder given as folder/',
    plant() {
      earlierBuild();
      plantListed(folder, 'old.js');
    },
    given: `${folder}/`,
    check(run) {
      assertBuilt(run);
      assert.ok(!existsSync(join(folder, '-modules')), 'the modules went into the page folder');
      assert.ok(!existsSync(join(folder, 'old.js')), 'the earlier build\'s file is still there');
    },
  },
  // Refused: a folder with files and no manifest, whichever of the two it is.
  { name: 'a user\'s web files, the modules folder\'s too', refused: true, files: ['about.html', 'notes.json', '../MODULES/lib/util.js'] },
  { name: 'a user\'s module in the modules folder, the page folder empty', refused: true, files: ['../MODULES/lib/util.js'], empty: true },
  { name: 'a source tree given by mistake', refused: true, files: ['README.md', 'explore_worker_old.js'] },
  { name: 'a subfolder inside the page folder', refused: true, files: ['pictures/a.png'] },
  {
    name: 'a manifest listing a file outside its folder',
    plant() {
      earlierBuild();
      plant(outside, USERS);
      appendFileSync(join(folder, MANIFEST), `../${folder.split('/').pop()}-outside.txt\n`);
    },
    check(run) {
      assert.notEqual(run.status, 0, 'the build went ahead');
      assert.match(run.stderr, /lists \.\.\/.*-outside\.txt, outside its folder/);
      assert.equal(existsSync(outside) && readFileSync(outside, 'utf8'), USERS, 'it removed a file outside its folder');
    },
  },
];

// Every case run, each failure said.
const failed = [];
for (const c of cases) {
  for (const dir of [folder, modules, outside]) rmSync(dir, { recursive: true, force: true });
  kept = () => false;
  try {
    if (c.refused) {
      for (const name of c.files) plant(name.startsWith('../MODULES/') ? join(modules, name.slice(11)) : join(folder, name), USERS);
      if (c.empty) mkdirSync(folder, { recursive: true });
      const before = [contents(folder), contents(modules), existsSync(folder), existsSync(modules)];
      const run = build();
      assert.notEqual(run.status, 0, 'the build went ahead');
      assert.match(run.stderr, /holds files but no \.twinflux-page/, run.stderr);
      if (c.empty) assert.ok(run.stderr.includes(`${modules} holds`), 'the refusal does not name the modules folder');
      assert.equal(run.stderr.trimEnd().split('\n').length, 1, `the refusal is not one line: ${run.stderr}`);
      assert.deepEqual([contents(folder), contents(modules), existsSync(folder), existsSync(modules)], before,
        'the folders are not as they were');
    } else {
      c.plant();
      const run = build(c.given);
      c.check(run);
    }
    console.log(`ok: ${c.name}`);
  } catch (e) {
    failed.push(c.name);
    console.error(`FAILED: ${c.name}: ${e.message}`);
  }
}
for (const dir of [folder, modules, outside]) rmSync(dir, { recursive: true, force: true });
assert.deepEqual(failed, [], 'cases failed');
console.log(`${cases.length} folders; a build leaves ${names.length} files, each written now: ${names.join(', ')}`);
