// The page's music files, as the site serves them (run by the build):
//   node music_files.mjs SITE PAGE_MUSIC_SCRIPT JS_SYNTHESIZER_DIR MADE_FONT WHOLE_FONT
// - libfluidsynth as a wasm file beside its script: the npm package carries
//   the wasm inside the script as base64, a third larger and compiled only
//   after the whole script has been read; the script then starts from the
//   bytes the page hands it (quarn-synth-worklet.js), through the Module
//   that script makes;
// - every file named after its content (name-HASH.ext in SITE/music/), so
//   that a browser may keep it for good; earlier builds' files go;
// - the page's music script (quarn-music.js) copied to SITE with those
//   names in place of the plain ones it names.
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, extname, join } from 'node:path';
import { minify } from './minify.mjs';

const [site, page_script, js_synthesizer, made_font, whole_font] = process.argv.slice(2);
if (!whole_font) {
  console.error('usage: node music_files.mjs SITE PAGE_MUSIC_SCRIPT JS_SYNTHESIZER_DIR MADE_FONT WHOLE_FONT');
  process.exit(2);
}

const library_name = 'libfluidsynth-2.4.6.js';
// Where the library's script holds its wasm: findWasmBinary returns it.
const wasm_in_script = /var f="data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)";return f/;

function fail(message) {
  console.error(`music_files: ${message}`);
  process.exit(1);
}

const library = readFileSync(join(js_synthesizer, 'externals', library_name), 'latin1');
const found = library.match(wasm_in_script);
if (!found || library.split(found[0]).length !== 2) fail(`${library_name} does not hold its wasm where expected`);
const wasm = Buffer.from(found[1], 'base64');
if (wasm.subarray(0, 4).toString('latin1') !== '\0asm') fail(`the wasm in ${library_name} is not wasm`);
// A worklet adds each script as a module, whose own `var Module` would hide
// the one quarn-synth-worklet.js sets up: the script takes that one.
const own_module = 'var Module=typeof Module!="undefined"?Module:{};';
if (!library.startsWith(own_module)) fail(`${library_name} does not begin with its Module`);
const library_without_wasm = Buffer.from(
  'var Module=globalThis.Module??{};' + library.slice(own_module.length).replace(found[0], 'return ""'), 'latin1');

const page_folder = join(page_script, '..');
// The plain name the page's script uses, and the bytes served under a name
// made from it and their hash.
const music = [
  ['music/quarn-synth-worklet.js', readFileSync(join(page_folder, 'quarn-synth-worklet.js'))],
  ['music/libfluidsynth.js', library_without_wasm],
  ['music/libfluidsynth.wasm', wasm],
  ['music/js-synthesizer.worklet.min.js', readFileSync(join(js_synthesizer, 'dist', 'js-synthesizer.worklet.min.js'))],
  ['music/QUARN.SF2', readFileSync(made_font)],
  ['music/TimGM6mb.sf2', readFileSync(whole_font)],
];

const folder = join(site, 'music');
mkdirSync(folder, { recursive: true });
const kept = new Set();
let script = readFileSync(page_script, 'utf8');
// Our own scripts are served minified (named after their source), each
// with its source map.
const ours = new Set(['music/quarn-synth-worklet.js']);
for (const [plain, bytes] of music) {
  const extension = extname(plain);
  const name = `${basename(plain, extension)}-${createHash('sha256').update(bytes).digest('hex').slice(0, 16)}${extension}`;
  if (ours.has(plain)) {
    const { code, map } = minify(bytes.toString('utf8'), name, `../source/${basename(plain)}`);
    writeFileSync(join(folder, name), code);
    writeFileSync(join(folder, `${name}.map`), map);
    kept.add(`${name}.map`);
  } else {
    writeFileSync(join(folder, name), bytes);
  }
  kept.add(name);
  const quoted = `'${plain}'`;
  if (script.split(quoted).length !== 2) fail(`${basename(page_script)} names ${quoted} not exactly once`);
  script = script.replace(quoted, `'music/${name}'`);
}
// What earlier builds left (the licences are the site's, not ours).
for (const name of readdirSync(folder)) {
  if (!kept.has(name) && !name.startsWith('LICENSE.')) rmSync(join(folder, name));
}
const minified = minify(script, basename(page_script), `source/${basename(page_script)}`);
writeFileSync(join(site, basename(page_script)), minified.code);
writeFileSync(join(site, `${basename(page_script)}.map`), minified.map);
