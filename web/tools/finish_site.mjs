// Finishes the site the build has assembled:
//   node finish_site.mjs SITE PAGE_SOURCES
// - the page's scripts (PAGE_SOURCES/quarn-*.js but the music's) written
//   into SITE minified, each with its source map;
// - index.html written into SITE with a preload link for every module the
//   page imports, whatever depth it is imported at, for the program's wasm
//   and the site's settings, so that the page's first frame waits for no
//   chain of requests deeper than the page and what it names;
// - every text file of SITE (and the wasm) compressed beside itself, as
//   name.gz and name.br, for servers that send such files as they are
//   (scripts/web-serve, nginx's gzip_static and brotli_static, and the like).
// Files are written only where their bytes change, so a build that changed
// nothing leaves the site as it was.
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { minify } from './minify.mjs';

const [site, sources] = process.argv.slice(2);
if (!site || !sources) {
  console.error('usage: node finish_site.mjs SITE PAGE_SOURCES');
  process.exit(2);
}

/** Writes the bytes unless the file holds them already. */
function write_changed(path, bytes) {
  const data = typeof bytes === 'string' ? Buffer.from(bytes) : bytes;
  if (existsSync(path) && readFileSync(path).equals(data)) return;
  writeFileSync(path, data);
}

// The music's scripts are named after their content and minified by their
// own maker (music_files.mjs); the program's (quarn.js) by emscripten.
const page_script = (name) => /^quarn-.*\.js$/.test(name) && !/^quarn-(music|synth-worklet)\.js$/.test(name);

for (const name of readdirSync(sources).filter(page_script)) {
  const { code, map } = minify(readFileSync(join(sources, name), 'utf8'), name, `source/${name}`);
  write_changed(join(site, name), code);
  write_changed(join(site, `${name}.map`), map);
}

// The modules the page imports, from its entry on: the static imports of
// each (what `import ... from './x.js'` names), in the order first met.
function imported_modules(entry) {
  const found = [];
  const visit = (name) => {
    const path = join(site, name);
    if (!existsSync(path)) return;
    const text = readFileSync(path, 'utf8');
    for (const [, imported] of text.matchAll(/\bimport\s*(?:[\w${}\s,*]+?\s*from\s*)?["']\.\/([^"']+)["']/g)) {
      if (found.includes(imported)) continue;
      found.push(imported);
      visit(imported);
    }
  };
  visit(entry);
  return found;
}

const entry = 'quarn-page.js';
const page = readFileSync(join(sources, 'index.html'), 'utf8');
const entry_tag = page.match(/<script type="module"[^>]*src="quarn-page\.js"[^>]*><\/script>\n?/);
if (!entry_tag) throw new Error('index.html loads no quarn-page.js module');
const preloads = [
  ...imported_modules(entry).map((name) => `<link rel="modulepreload" href="${name}">`),
  // The program fetches its wasm as soon as quarn.js runs, the page its
  // settings: both asked for at once instead.
  '<link rel="preload" href="quarn.wasm" as="fetch" type="application/wasm" crossorigin>',
  '<link rel="preload" href="site.json" as="fetch" type="application/json" crossorigin>',
];
write_changed(join(site, 'index.html'), page.replace(entry_tag[0], `${preloads.join('\n')}\n${entry_tag[0]}`));

// ---- compressed copies ------------------------------------------------------

const compressible = /\.(html|js|mjs|css|json|webmanifest|txt|map|wasm|ico|svg)$/;
const brotli_options = { params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY } };

function files_of(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? files_of(path) : [path];
  });
}

for (const path of files_of(site).filter((file) => compressible.test(file))) {
  const source = statSync(path);
  for (const [suffix, make] of [['.gz', (bytes) => gzipSync(bytes, { level: 9 })],
                                ['.br', (bytes) => brotliCompressSync(bytes, brotli_options)]]) {
    const target = path + suffix;
    // Made before from these bytes: not made again.
    if (existsSync(target) && statSync(target).mtimeMs >= source.mtimeMs) continue;
    const compressed = make(readFileSync(path));
    // A compressed copy no smaller than the file is of no use to anyone.
    if (compressed.length >= source.size) continue;
    writeFileSync(target, compressed);
  }
}
console.log(`Finished the site in ${relative(process.cwd(), site) || basename(site)}`);
