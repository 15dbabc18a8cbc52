// The terminal edition run on the same keys, for what its files hold: the
// program in a pseudo-terminal of 80 x 25 (util-linux script), keys sent as
// a terminal sends them, in a fresh directory.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { repository } from './browser.mjs';

export const terminal_program = process.env.QUARN_APPGEN ?? join(repository, 'build', 'quarn-appgen');

// What a file holds does not depend on the program's pauses: where the
// build beside the program has made its test program, that one runs, with
// its pauses fast_speed times shorter (as the terminal edition's own
// end-to-end tests run it), instead of sitting through the animations.
const test_program = join(dirname(terminal_program), 'quarn-appgen-crash-switch');
const fast_speed = 100;
const [keyed_program, speed] = existsSync(test_program) ? [test_program, fast_speed] : [terminal_program, 1];

// What a terminal sends for the named keys of the tests' key texts.
const terminal_bytes = {
  Enter: '\r',
  Backspace: '\x7f',
  Escape: '\x1b',
  ArrowUp: '\x1b[A',
  ArrowDown: '\x1b[B',
  ArrowLeft: '\x1b[D',
  ArrowRight: '\x1b[C',
};

export const terminal_keys = (text) =>
  text.replace(/\{([A-Za-z0-9]+)\}/g, (whole, name) => {
    if (!(name in terminal_bytes)) throw new Error(`no terminal bytes for ${whole}`);
    return terminal_bytes[name];
  });

// Runs the terminal edition on the key text (which must end the program) and
// resolves with the bytes of the named file it leaves.
export async function terminal_file(keys, name, timeout = 20_000) {
  const directory = await mkdtemp(join(tmpdir(), 'quarn-web-test-'));
  try {
    const program = spawn('script', ['-qfec', `stty cols 80 rows 25; exec '${keyed_program}'`, '/dev/null'], {
      cwd: directory,
      env: { PATH: process.env.PATH, HOME: directory, TERM: 'xterm-256color', LANG: 'C.UTF-8',
             QUARN_TEST_SPEED: String(speed) },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    const ended = new Promise((resolve, reject) => {
      const timer = setTimeout(() => { program.kill('SIGKILL'); reject(new Error('the terminal edition did not end')); }, timeout);
      program.on('exit', (status) => { clearTimeout(timer); resolve(status); });
    });
    // The keys go once the program draws, when its terminal is set up: keys
    // typed before would meet the terminal's line editing. The input stays
    // open until the program ends: its end would reach the program as a key.
    program.stdout.once('data', () => setTimeout(() => program.stdin.write(Buffer.from(terminal_keys(keys), 'utf8')), 500));
    program.stdout.resume();
    const status = await ended;
    if (status !== 0) throw new Error(`the terminal edition ended with status ${status}`);
    return await readFile(join(directory, name));
  } finally {
    await rm(directory, { recursive: true, force: true });
  }
}
