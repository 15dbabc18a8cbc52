// The page's bridge is declared once for both sides: the program's exports
// and the page's callbacks that src/platform/web/page_bridge.cpp defines and
// calls are those web/types/quarn.d.ts declares (which the type checker
// holds the page's scripts to), the built program exports them, and no
// other source of the program speaks to the page.
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { test } from 'node:test';
import { repository, site_folder } from './browser.mjs';

const sorted = (values) => [...new Set(values)].sort();

// The members of an interface of the declarations, by name.
function members(declarations, name) {
  const body = declarations.match(new RegExp(`interface ${name} \\{([\\s\\S]*?)\\n\\}`))?.[1];
  assert.ok(body, `quarn.d.ts declares ${name}`);
  return sorted([...body.matchAll(/^\s+(\w+)[(?:]/gm)].map((found) => found[1]));
}

test('the bridge\'s exports and callbacks are the ones quarn.d.ts declares, and the program exports them', async () => {
  const bridge = await readFile(join(repository, 'src', 'platform', 'web', 'page_bridge.cpp'), 'utf8');
  const declarations = await readFile(join(repository, 'web', 'types', 'quarn.d.ts'), 'utf8');
  const exported = sorted([...bridge.matchAll(/EMSCRIPTEN_KEEPALIVE [^(]*?\b(web_\w+)\(/g)].map((found) => `_${found[1]}`));
  assert.ok(exported.length > 0);
  assert.deepEqual(members(declarations, 'quarn_instance').filter((name) => name.startsWith('_')), exported);
  assert.deepEqual(members(declarations, 'page_callbacks'), sorted([...bridge.matchAll(/Module\.page\.(\w+)\(/g)].map((found) => found[1])));
  const operations = declarations.match(/type music_operation = ([^;]+);/)[1].match(/'(\w+)'/g).map((quoted) => quoted.slice(1, -1));
  assert.deepEqual(sorted(operations), sorted([...bridge.matchAll(/music_call\("(\w+)"/g)].map((found) => found[1])));
  const program = await readFile(join(site_folder, 'quarn.js'), 'utf8');
  for (const name of exported) assert.match(program, new RegExp(`\\b${name}\\b`), `quarn.js exports ${name}`);
});

test('no other source of the program speaks to the page', async () => {
  const speaking = [];
  const visit = async (folder) => {
    for (const entry of await readdir(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) await visit(path);
      else if (/\.(cpp|h)$/.test(entry.name) && /\bEM_(ASYNC_)?JS\b|EMSCRIPTEN_KEEPALIVE|\bEM_ASM/.test(await readFile(path, 'utf8'))) {
        speaking.push(path.slice(repository.length + 1));
      }
    }
  };
  await visit(join(repository, 'src'));
  assert.deepEqual(speaking, ['src/platform/web/page_bridge.cpp']);
});
