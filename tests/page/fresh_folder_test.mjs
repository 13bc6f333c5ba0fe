// The page's build over a folder an earlier build left (files of scripts
// since renamed or dropped, in the page and its modules, and stale copies
// of what it writes): afterwards the page's folder holds exactly the files
// the build names as its outputs, written now, and the modules' folder none
// of the leftovers. A folder that holds what no build writes (a source tree
// given by mistake) it refuses, and leaves as it was.
//   node fresh_folder_test.mjs <folder> <outputs, joined by |> -- <the build's command, writing into folder>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { argv } from 'node:process';

const [folder, outputs, dashes, ...command] = argv.slice(2);
assert.equal(dashes, '--', 'usage: fresh_folder_test.mjs <folder> <outputs> -- <command>');
const modules = `${folder}-modules`;
const names = outputs.split('|').sort();
const STALE = 'left by an earlier build\n';

rmSync(folder, { recursive: true, force: true });
rmSync(modules, { recursive: true, force: true });
const leftovers = [
  join(folder, 'explore_worker_old.js'), join(folder, 'old.wasm'),
  join(modules, 'explore', 'old_worker.js'), join(modules, 'gone', 'module.js'),
];
for (const file of [...leftovers, ...names.map((name) => join(folder, name))]) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, STALE);
}

execFileSync(command[0], command.slice(1), { stdio: 'inherit' });

const listing = (dir, prefix = '') => readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
  e.isDirectory() ? listing(join(dir, e.name), `${prefix}${e.name}/`) : [`${prefix}${e.name}`]).sort();
assert.deepEqual(listing(folder), names, 'the page folder holds what the build writes, nothing else');
for (const name of names) assert.notEqual(readFileSync(join(folder, name), 'utf8'), STALE, `${name} was not written`);
for (const file of leftovers) assert.ok(!existsSync(file), `${file} is still there`);
assert.ok(!existsSync(join(modules, 'gone')), 'an emptied folder is still there');
assert.ok(listing(modules).length > 0, 'no modules written');

// The same command over a folder with a README in it: refused, nothing removed.
writeFileSync(join(folder, 'README.md'), STALE);
writeFileSync(join(folder, 'explore_worker_old.js'), STALE);
let refused = '';
try {
  execFileSync(command[0], command.slice(1), { stdio: 'pipe' });
} catch (e) {
  refused = String(e.stderr);
}
assert.match(refused, /holds README\.md, which no build of the page writes/);
assert.ok(existsSync(join(folder, 'README.md')) && existsSync(join(folder, 'explore_worker_old.js')), 'it removed files of a folder it refused');
rmSync(folder, { recursive: true, force: true });
rmSync(modules, { recursive: true, force: true });
console.log(`a build over an earlier one's folder leaves ${names.length} files, each written now: ${names.join(', ')}`);
