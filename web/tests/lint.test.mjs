// The page's scripts pass ESLint and, where they say "// @ts-check",
// TypeScript's checker; the tests and tools pass ESLint.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { ESLint } from 'eslint';
import { repository } from './browser.mjs';

const web = join(repository, 'web');

test('ESLint finds nothing in the page, the tests and the tools', async () => {
  const eslint = new ESLint({ cwd: web });
  const results = await eslint.lintFiles(['page', 'tests', 'tools', 'eslint.config.mjs']);
  const found = results.flatMap((result) => result.messages.map((message) =>
    `${result.filePath.slice(web.length + 1)}:${message.line}: ${message.message} (${message.ruleId})`));
  assert.deepEqual(found, []);
});

test('the page\'s checked scripts pass the type checker', async () => {
  const checker = join(web, 'node_modules', 'typescript', 'bin', 'tsc');
  const result = await promisify(execFile)(process.execPath, [checker, '-p', join(web, 'tsconfig.json')], { cwd: web })
    .catch((failure) => failure);
  assert.equal(`${result.stdout ?? ''}${result.stderr ?? ''}`, '');
});
