// Serves the browser page (build-web/page) on localhost, compressed as a web server would send
// it (brotli, else gzip), and counts the bytes it sends: the tests read a first visit's size.
//
//   node tests/web/serve.mjs [FOLDER] [PORT]     (PORT 0: any free port; the URL is printed)
import {createServer} from 'node:http';
import {readdir, readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve} from 'node:path';
import {brotliCompressSync, gzipSync, constants} from 'node:zlib';
import {fileURLToPath} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};
const compressed = new Map();  // path + encoding → bytes, made once

async function body(path, encoding) {
  const key = path + ' ' + encoding;
  if (!compressed.has(key)) {
    const raw = await readFile(path);
    compressed.set(key, encoding === 'br'
      ? brotliCompressSync(raw, {params: {[constants.BROTLI_PARAM_QUALITY]: 9}})
      : encoding === 'gzip' ? gzipSync(raw, {level: 9}) : raw);
  }
  return compressed.get(key);
}

/// Starts serving `folder`; resolves to {url, sent(), close()} once it listens. Its files are
/// compressed before it listens, as a web server's are ahead of time: the first visit is then
/// timed as a player would see it.
export async function serve(folder, port = 0) {
  const root = resolve(folder);
  for (const entry of await readdir(root, {withFileTypes: true}))
    if (entry.isFile())
      for (const encoding of ['br', 'gzip']) await body(join(root, entry.name), encoding);
  let sentBytes = 0;
  const server = createServer(async (request, response) => {
    try {
      let path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
      if (path.endsWith('/')) path += 'index.html';
      const file = join(root, path);
      if (!file.startsWith(root) || !(await stat(file)).isFile()) throw new Error('not found');
      const accepts = request.headers['accept-encoding'] || '';
      const encoding = /\bbr\b/.test(accepts) ? 'br' : /\bgzip\b/.test(accepts) ? 'gzip' : 'identity';
      // Revalidated at every load, as a server's defaults do: an unchanged file costs a header.
      const tag = `"${(await stat(file)).mtimeMs.toString(36)}-${encoding}"`;
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, {ETag: tag, 'Cache-Control': 'no-cache'}).end();
        return;
      }
      const bytes = await body(file, encoding);
      const headers = {'Content-Type': types[extname(file)] || 'application/octet-stream',
                       'Content-Length': bytes.length, 'Cache-Control': 'no-cache', ETag: tag};
      if (encoding !== 'identity') headers['Content-Encoding'] = encoding;
      response.writeHead(200, headers);
      response.end(bytes);
      sentBytes += bytes.length;
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise(done => server.listen(port, '0.0.0.0', () => done({
    url: `http://localhost:${server.address().port}/`,
    sent: () => sentBytes,
    close: () => new Promise(closed => server.close(closed)),
  })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const server = await serve(process.argv[2] || 'build-web/page', Number(process.argv[3] || 8058));
  console.log(`Serving the game on ${server.url} (and on this machine's address, same port)`);
}
