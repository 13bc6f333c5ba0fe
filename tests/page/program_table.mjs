// The table as the program writes it, from a run here: the WebAssembly
// program run by node through runner, in a folder of its own.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function programTable(runner, program) {
  const dir = mkdtempSync(join(tmpdir(), 'twinflux-table-'));
  try {
    try {
      execFileSync(process.execPath, ['--no-warnings', runner, program], { cwd: dir, stdio: 'pipe' });
    } catch (e) {
      if (e.status !== 255) throw e;  // 255: no command processor to draw with
    }
    return readFileSync(join(dir, 'Twinflux.dat'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
