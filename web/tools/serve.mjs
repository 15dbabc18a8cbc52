// A static file server for the site on 127.0.0.1, for a person to try the
// page (scripts/web-serve) and for the browser tests. Serves files only from
// inside the site folder, with the types browsers need for modules and wasm,
// and a file's compressed copy beside it (name.br, name.gz, which the build
// makes) to a browser that takes it, as a static host set up for them does.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.sf2': 'application/octet-stream',
  '.SF2': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.map': 'application/json',
};

// The compressed copies, best first, and the encoding each is sent with.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The encodings the request's Accept-Encoding takes (a weight of 0 refuses).
function accepted(header = '') {
  const taken = new Set();
  for (const part of header.split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const weight = parameters.map((parameter) => parameter.trim()).find((parameter) => parameter.startsWith('q='));
    if (name && (weight === undefined || Number(weight.slice(2)) > 0)) taken.add(name);
  }
  return taken;
}

// The file's compressed copy the browser takes, if the site has one made
// from the file as it is (none older than the file).
async function compressed_copy(file, modified, header) {
  const taken = accepted(header);
  for (const [encoding, suffix] of encodings) {
    if (!taken.has(encoding) && !taken.has('*')) continue;
    try {
      if ((await stat(file + suffix)).mtimeMs < modified) continue;
      return { encoding, body: await readFile(file + suffix) };
    } catch {
      // none of this kind
    }
  }
  return null;
}

// The music's files, named after their content (web/tools/music_files.mjs).
const content_named = /-[0-9a-f]{16}\.[A-Za-z0-9]+$/;

// Starts serving the folder on the port (0: any free one); resolves with the
// server once it listens.
export function serve_site(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      let file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error('outside'), { code: 'ENOENT' });
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const copy = await compressed_copy(file, (await stat(file)).mtimeMs, request.headers['accept-encoding']);
      const body = copy?.body ?? await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        // A name that carries its content's hash never changes its bytes.
        'Cache-Control': content_named.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
        'Content-Length': body.length,
        'Vary': 'Accept-Encoding',
        ...(copy ? { 'Content-Encoding': copy.encoding } : {}),
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch (error) {
      const missing = error.code === 'ENOENT' || error.code === 'EISDIR' || error instanceof URIError;
      response.writeHead(missing ? 404 : 500, { 'Content-Type': 'text/plain' });
      response.end(missing ? 'not found\n' : 'server error\n');
    }
  });
  return new Promise((resolve_listening, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve_listening(server));
  });
}

// Why the server could not start, in one line with what to do.
function start_failure(error, port) {
  if (error.code === 'EADDRINUSE') {
    return `port ${port} is in use (another server, or the page served already): stop that one, or give another port: scripts/web-serve ${Number(port) + 1}`;
  }
  if (error.code === 'EACCES') return `port ${port} is not open to this user: give one from 1024 up, for example scripts/web-serve 8080`;
  return `cannot serve on port ${port}: ${error.message}`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port = '8080'] = process.argv.slice(2);
  if (!/^[0-9]+$/.test(port) || Number(port) > 65535) {
    console.error(`web-serve: the port is a number from 0 to 65535, not '${port}'`);
    process.exit(2);
  }
  try {
    const server = await serve_site(folder, Number(port));
    console.log(`Serving ${folder} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  } catch (error) {
    console.error(`web-serve: ${start_failure(error, port)}`);
    process.exit(1);
  }
}
