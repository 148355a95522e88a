// Where a browser frame's time goes: level 30 measured as the phone test plays it, next to what
// the browser alone can show, in rounds so that a busy machine weighs on every case alike.
//
//   taskset -c 6-9 node tests/web/frames.mjs [PAGE-FOLDER[,PAGE-FOLDER...]] [ROUNDS] [CASE...]
//
// Several page folders (two builds, say) each play every game case, in turn within a round.
// Cases (all of them by default):
//   bare@R               a page that only asks for animation frames (the browser's own floor)
//   webgl@R              a full-screen WebGL canvas cleared each frame, at pixel ratio R
//   game@R[:QUERY]       level 30 at pixel ratio R, with the address's QUERY added
//                        (pixel-ratio=full)
//   nodraw@R[:QUERY]     the same with WebGL's draws and clears made to do nothing: the game's
//                        own work and its WebGL calls stay, the pixels are not drawn
// Each prints the interval between animation frames (median, p99, max), the page's frame
// callback ("work"), and for the game its frame phases from the game's own recorder and the
// pictures it rasterised meanwhile.
import puppeteer from 'puppeteer-core';
import {serve} from './serve.mjs';

const pageFolders = (process.argv[2] || 'build-web/page').split(',');
const rounds = +(process.argv[3] || 2);
const cases = process.argv.length > 4 ? process.argv.slice(4)
  : ['bare@2.625', 'webgl@2.625', 'game@2.625', 'nodraw@2.625', 'game@2', 'nodraw@2', 'game@1', 'nodraw@1'];
const view = {width: 915, height: 412, isMobile: true, hasTouch: true};
const warmSeconds = 8, measureSeconds = 10;
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

const summary = list => {
  if (!list.length) return null;
  const sorted = [...list].sort((a, b) => a - b);
  const at = p => +sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))].toFixed(2);
  return {median: at(0.5), p99: at(0.99), max: +sorted[sorted.length - 1].toFixed(2)};
};

// The browser's floor: animation frames and nothing else, or a WebGL canvas cleared each frame.
function bareHtml(webgl) {
  return `<!doctype html><body style="margin:0;overflow:hidden">
<canvas id="c" style="position:fixed;inset:0;width:100%;height:100%"></canvas><script>
const timing = {frames: [], starts: []};
window.ironwake = {timing};
const c = document.getElementById('c');
c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;
const gl = ${webgl} ? c.getContext('webgl') : null;
function frame() {
  const start = performance.now();
  if (gl) { gl.clearColor(0.1, 0.3, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
  timing.starts.push(start); timing.frames.push(performance.now() - start);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>`;
}

const noDraws = () => {
  for (const proto of [WebGLRenderingContext.prototype])
    for (const name of ['drawArrays', 'drawElements', 'clear']) proto[name] = () => {};
};

async function measure(browser, url, name) {
  const [kind, rest] = name.split('@');
  const [ratio, query] = (rest || '1').split(':');
  const page = await browser.newPage();
  try {
    if (kind === 'nodraw') await page.evaluateOnNewDocument(noDraws);
    await page.setViewport({...view, deviceScaleFactor: +ratio});
    let stats = null;
    if (kind === 'bare' || kind === 'webgl') {
      await page.setContent(bareHtml(kind === 'webgl'));
      await sleep(warmSeconds * 1000);
    } else {
      await page.goto(url);
      await page.waitForFunction(() => window.ironwake && ironwake.timing.frames.length > 0,
                                 {timeout: 30000});
      await page.evaluate(() => {
        const store = {'ironwake-prefs': 1, values: {_Level: {int: 30}, _guidesDone: {int: 1}}};
        FS.writeFile('/save/prefs.json', JSON.stringify(store));
        Module.ironwakeWriteThrough();
      });
      await page.evaluate(() => ironwake.saved());
      await page.goto(url + '?autopilot=1&seed=7&frame-stats=1' + (query ? '&' + query : ''));
      await page.waitForFunction(() => window.ironwake && ironwake.timing.frames.length > 0,
                                 {timeout: 30000});
      await sleep(warmSeconds * 1000);
      stats = await page.evaluate(() => ironwake.frameStats && ironwake.frameStats(true));
    }
    const frames = await page.evaluate(seconds => {
      const start = ironwake.timing.frames.length;
      return new Promise(resolve => setTimeout(() => resolve({
        work: ironwake.timing.frames.slice(start), starts: ironwake.timing.starts.slice(start)}),
        seconds * 1000));
    }, measureSeconds);
    const before = stats;
    if (kind === 'game' || kind === 'nodraw')  // a build before the page could read them has none
      stats = await page.evaluate(() => ironwake.frameStats ? ironwake.frameStats() : null);
    const intervals = frames.starts.slice(1).map((t, i) => t - frames.starts[i]);
    const result = {case: name, fps: +(frames.work.length / measureSeconds).toFixed(1),
                    intervalMs: summary(intervals), workMs: summary(frames.work)};
    if (stats) {
      result.rasterised = stats.rasterisations - before.rasterisations;  // pictures, while measured
      result.phasesMs = {};
      for (const [phase, [p50, p99, max]] of Object.entries(stats.phases))
        if (max >= 0.05) result.phasesMs[phase] = [p50, p99, max].map(v => +v.toFixed(2));
    }
    return result;
  } finally {
    await page.close();
  }
}

async function main() {
  const servers = [];
  for (const folder of pageFolders) servers.push({folder, ...await serve(folder, 0)});
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: 'new',
                                          args, protocolTimeout: 120000});
  try {
    for (let round = 1; round <= rounds; ++round)
      for (const name of cases)
        for (const server of /^(game|nodraw)@/.test(name) ? servers : servers.slice(0, 1)) {
          const result = await measure(browser, server.url, name);
          console.log(JSON.stringify({round, page: server.folder, ...result}));
        }
  } finally {
    await browser.close();
    for (const server of servers) await server.close();
  }
}

main().catch(error => {
  console.error(error.message);
  process.exit(1);
});
