// Offline starts: the page's files are cached whole at install, under a name that changes with
// the build (ironwake.js, ironwake.wasm and ironwake.data must always come from the same one).
// Served from the cache first; a new build's worker fills its own cache, then drops the old.
const build = '@IRONWAKE_WEB_BUILD@';
const cacheName = 'ironwake-' + build;
const files = ['./', 'index.html', 'page.js', 'ironwake.js', 'ironwake.wasm', 'ironwake.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(n => n.startsWith('ironwake-') && n !== cacheName)
                                    .map(n => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== location.origin) return;
  url.search = '';  // ?autopilot=1 is the same page
  event.respondWith(caches.open(cacheName).then(cache =>
    cache.match(url.href).then(hit => hit || fetch(event.request))));
});
