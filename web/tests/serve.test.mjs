// The static server that scripts/web-serve starts: on a port that is taken
// it says so in one line, with what to do, instead of a stack trace.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { serve_site } from '../tools/serve.mjs';

const server_script = fileURLToPath(new URL('../tools/serve.mjs', import.meta.url));

function run_server(folder, port) {
  return new Promise((done) => {
    execFile(process.execPath, [server_script, folder, String(port)], { timeout: 10000 }, (error, stdout, stderr) => {
      done({ status: error ? error.code : 0, stdout, stderr });
    });
  });
}

test('a port in use is said in one line that names another', async () => {
  const folder = await mkdtemp(join(tmpdir(), 'quarn-serve-'));
  await writeFile(join(folder, 'index.html'), 'page\n');
  const taken = await serve_site(folder);
  try {
    const { port } = taken.address();
    const run = await run_server(folder, port);
    assert.equal(run.status, 1);
    assert.equal(run.stdout, '');
    assert.equal(run.stderr, `web-serve: port ${port} is in use (another server, or the page served already): ` +
      `stop that one, or give another port: scripts/web-serve ${port + 1}\n`);
  } finally {
    taken.close();
    await rm(folder, { recursive: true });
  }
});

test('a port that is no number is refused in one line', async () => {
  const run = await run_server('.', 'eighty');
  assert.equal(run.status, 2);
  assert.equal(run.stderr, 'web-serve: the port is a number from 0 to 65535, not \'eighty\'\n');
});
