// The browser build played in Debian's chromium as a phone: touch, saves, reloads, a tab switch.
//
//   node tests/web/play.mjs [PAGE-FOLDER] [SHOTS-FOLDER]      (scripts/web --test runs it)
//
// 1. A first visit at 915x412 CSS pixels, pixel ratio 2.625: the loading screen, then the game
//    scene; the page installs as a web app; the first frame's time, the game scene's time and the
//    bytes sent are reported.
// 2. The guide: GOT IT is tapped.
// 3. Two fingers: the right helm held while fire is tapped; the ship moves right and charges sink;
//    the page neither scrolls, zooms nor selects.
//    The phone's back gesture pauses the level and stays on the page; a second back resumes it;
//    a back in the home menu closes the menu.
// 4. Another tab in front: the game stands still.
// 5. The autopilot (?autopilot=1&seed=7) wins level 1; the page reloads in the middle of level 2
//    and starts at the saved level, 2; with no network it starts again, from the worker's cache.
// 6. Portrait: the game asks to turn the phone (and pauses), and the cover goes when it is turned back.
// 7. A damaged store is set aside and the game starts from the defaults.
// 8. Quit in the home menu: the page cannot close, so it offers a button that starts the game
//    again, and a tap on it does.
// 9. A phone set to Traditional Chinese: the page's own words, before the game draws, are in it.
// 10. Level 30's frames, from a store that holds level 30: the interval between animation frames,
//    the page's frame callback and the game's own frame phases, with the canvas at the page's
//    bound on the pixel ratio and at the device's full ratio (?pixel-ratio=full).
// Screenshots of each step go to SHOTS-FOLDER. Any failed check ends the run with exit code 1.
import {mkdir} from 'node:fs/promises';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';
import {serve} from './serve.mjs';

const pageFolder = process.argv[2] || 'build-web/page';
const shots = process.argv[3] || 'build-web/shots';
const phone = {width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
const mostPixelRatio = 2;  // the page's bound on the canvas's pixels per CSS pixel (page.js)
const canvasRatio = Math.min(phone.deviceScaleFactor, mostPixelRatio);

function check(condition, what) {
  if (!condition) throw new Error('failed: ' + what);
  console.log('ok: ' + what);
}
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The game's state through the page's bridge (app/web/bridge.cpp), answered by the next frame.
const look = page => page.evaluate(() => ironwake.dump());
function objects(scene) {
  const all = [];
  const walk = (o, path) => {
    all.push({...o, path: path + o.name});
    for (const child of o.children || []) walk(child, path + o.name + '/');
  };
  for (const root of scene.objects) walk(root, '');
  return all;
}
const has = (state, type) => objects(state.scene).some(o => o.activeInHierarchy &&
                                                           o.components.some(c => c.type === type));
async function until(page, what, test, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const state = await look(page);
    if (test(state)) return state;
    if (Date.now() > end) throw new Error(`failed: ${what} within ${seconds} s`);
    await sleep(100);
  }
}
const savedValues = page => page.evaluate(() => {
  try {
    return JSON.parse(new TextDecoder().decode(FS.readFile('/save/prefs.json'))).values;
  } catch {
    return {};
  }
});

// Touch through the DevTools protocol, given every finger on the screen after the change: a
// finger missing from the last list lifts (multi-touch).
// One session for a whole gesture: each session keeps its own fingers.
const sessions = new WeakMap();
async function touch(page, type, fingers) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  await sessions.get(page).send('Input.dispatchTouchEvent', {
    type, touchPoints: fingers.map(f => ({x: f.x, y: f.y, id: f.id, radiusX: 4, radiusY: 4})),
  });
}
// A control's centre in CSS pixels, from the bridge's canvas pixels.
function control(state, path) {
  const at = state.controls[path];
  if (!at) throw new Error(`failed: no control ${path} on screen`);
  const ratio = state.screen[0] / phone.width;
  return {x: at[0] / ratio, y: at[1] / ratio};
}
const ship = state => objects(state.scene).find(o => o.tag === 'Player');
const charges = state => objects(state.scene).filter(o => o.name.startsWith('OilDrum'));

async function main() {
  await mkdir(shots, {recursive: true});
  const server = await serve(pageFolder, 0);
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root has no sandbox
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: 'new',
                                          args, protocolTimeout: 120000});
  const report = {};
  let at;
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => console.log('page error: ' + error.message));
    const warnings = [];
    page.on('console', message => {
      if (message.type() === 'warn' || message.type() === 'error') {
        console.log('page: ' + message.text());
        warnings.push(message.text());
      }
    });
    await page.setViewport(phone);
    // How often the game asks WebGL whether a texture it draws on is complete: each time, the
    // page waits for the GPU process to finish what came before.
    await page.evaluateOnNewDocument(() => {
      const proto = WebGLRenderingContext.prototype, ask = proto.checkFramebufferStatus;
      window.targetChecks = 0;
      proto.checkFramebufferStatus = function (...args) {
        ++window.targetChecks;
        return ask.apply(this, args);
      };
    });

    // 1. First visit.
    await page.goto(server.url);
    let state = await until(page, 'the loading screen', s => has(s, 'StartGame'));
    await page.screenshot({path: join(shots, 'loading.png')});
    check(state.renderer === 'opengles2', `SDL draws with WebGL (renderer ${state.renderer})`);
    const attributes = await page.evaluate(
      () => document.getElementById('canvas').getContext('webgl').getContextAttributes());
    check(!attributes.depth && !attributes.antialias,
          `the canvas has no depth buffer and no multisampling (${JSON.stringify(attributes)})`);
    check(Math.abs(state.screen[0] - 915 * canvasRatio) < 1 && Math.abs(state.screen[1] - 412 * canvasRatio) < 1,
          `the canvas fills the screen at ${canvasRatio} pixels per CSS pixel (${state.screen.join('x')})`);
    state = await until(page, 'the game scene', s => has(s, 'CanvaScr'));
    report.firstFrameMs = await page.evaluate(() => ironwake.timing.firstFrame);
    report.gameSceneMs = await page.evaluate(() => performance.now() - ironwake.timing.start);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(1000);  // the worker caches the page's files
    report.firstVisitBytes = server.sent();
    const {installabilityErrors} = await (await page.createCDPSession()).send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0,
          `the page installs as a web app (${JSON.stringify(installabilityErrors)})`);

    // 2. The guide.
    state = await until(page, 'the guide', s => 'GuideCanvas/Guide/Panel/Done' in s.controls);
    await sleep(500);
    await page.screenshot({path: join(shots, 'guide.png')});
    // Up to here every picture has been rasterised, on the main thread, one a frame at most.
    report.startFrames = await page.evaluate(() => {
      const work = [...ironwake.timing.frames].sort((a, b) => a - b);
      return {count: work.length, p95Ms: +work[Math.floor(work.length * 0.95)].toFixed(1),
              maxMs: +work[work.length - 1].toFixed(1)};
    });
    const done = control(state, 'GuideCanvas/Guide/Panel/Done');
    // Headless chromium lets sound start without a gesture, so this is only reported.
    report.soundBeforeFirstTouch = await page.evaluate(() => Module.SDL2.audioContext.state);
    await page.touchscreen.tap(done.x, done.y);
    state = await until(page, 'the guide closed', s => !('GuideCanvas/Guide/Panel/Done' in s.controls));
    check((await savedValues(page))._guidesDone, 'the finished guide is saved');
    check(await page.evaluate(() => Module.SDL2.audioContext.state) === 'running',
          'the first touch starts the sound');
    report.fullscreenAfterFirstTap = await page.evaluate(() => !!document.fullscreenElement);

    // 3. Two fingers.
    const right = control(state, 'Hud/Right'), fire = control(state, 'Hud/Fire');
    const startX = ship(state).position[0];
    const checksBefore = await page.evaluate(() => targetChecks);
    const helm = {...right, id: 1}, trigger = {...fire, id: 2};
    await touch(page, 'touchStart', [helm]);
    await sleep(300);
    await touch(page, 'touchStart', [helm, trigger]);
    await sleep(100);
    await touch(page, 'touchMove', [helm]);  // the fire finger lifts, the helm stays held
    await sleep(300);
    const fired = await look(page);
    await sleep(300);
    const sinking = await look(page);  // soon: a charge that meets a submarine is gone
    await page.screenshot({path: join(shots, 'level1.png')});
    await sleep(600);
    await touch(page, 'touchEnd', []);
    state = await look(page);
    const checks = await page.evaluate(() => targetChecks) - checksBefore;
    check(checks === 0, `frames of play are drawn straight on the canvas (${checks} waits on WebGL)`);
    check(ship(state).position[0] > startX + 0.1,
          `the held helm sails the ship right (x ${startX.toFixed(2)} → ${ship(state).position[0].toFixed(2)})`);
    const dropped = charges(fired);
    check(dropped.length > 0, `the fire tap drops charges (${dropped.length})`);
    const height = list => list.map(c => c.position[1]);
    const later = charges(sinking);
    // The deepest charge goes deeper (a burst may add charges above it meanwhile).
    check(later.length > 0 && Math.min(...height(later)) < Math.min(...height(dropped)) - 0.2,
          `the charges sink (deepest y ${Math.min(...height(dropped)).toFixed(2)} → ${Math.min(...height(later)).toFixed(2)})`);

    check(await page.evaluate(() => scrollX === 0 && scrollY === 0 && visualViewport.scale === 1 &&
                                    getSelection().toString() === ''),
          'the touches neither scrolled, zoomed nor selected');

    // The back gesture, as the browser's own back: the game's Escape, never leaving the page.
    const paused = s => objects(s.scene).some(o => o.path === 'Hud/PauseMenu' && o.activeInHierarchy);
    const address = page.url();
    const historyLength = await page.evaluate(() => history.length);
    await page.goBack();
    state = await until(page, 'the pause panel after a back gesture', paused, 10);
    await sleep(300);
    await page.screenshot({path: join(shots, 'back-pause.png')});
    const pausedAt = state.scene.time;
    await sleep(500);
    check(page.url() === address && (await look(page)).scene.time === pausedAt,
          'the back gesture pauses the level and stays on the page');
    await page.goBack();
    await until(page, 'play again after a second back', s => !paused(s), 10);
    check(page.url() === address && await page.evaluate(() => history.length) === historyLength,
          'a second back resumes it, and the page keeps one entry of its own');
    at = control(await look(page), 'Hud/Home');
    await page.touchscreen.tap(at.x, at.y);
    await until(page, 'the home menu to go back from', s => 'Hud/HomeMenu/Panel/Menu/Quit' in s.controls);
    await sleep(300);
    await page.goBack();
    await until(page, 'the home menu closed by a back', s => !('Hud/HomeMenu/Panel/Menu/Quit' in s.controls), 10);
    check(page.url() === address, 'a back in the home menu closes the menu and stays on the page');

    // 4. Another tab in front.
    const before = (await look(page)).scene.time;
    const other = await browser.newPage();
    await other.bringToFront();
    const hidden = await page.evaluate(() => document.visibilityState);
    await sleep(3000);
    await page.bringToFront();
    const after = (await look(page)).scene.time;
    check(hidden === 'hidden' && after - before < 1.5,
          `another tab stops the game (${hidden}; ${(after - before).toFixed(2)} s of game time in 3 s)`);
    await other.close();

    // 5. The autopilot wins level 1; a reload in level 2 starts at level 2.
    await page.goto(server.url + '?autopilot=1&seed=7');
    await until(page, 'the game scene with the autopilot', s => has(s, 'CanvaScr'));
    const won = Date.now();
    await until(page, 'level 1 won', s => objects(s.scene).some(
      o => o.name === 'Victory' && o.activeInHierarchy), 300);
    await sleep(600);  // the panel's entrance
    await page.screenshot({path: join(shots, 'victory.png')});
    const wonSeconds = (Date.now() - won) / 1000;
    await page.evaluate(() => ironwake.saved());
    check((await savedValues(page))._Level?.int === 2, `the saved level is 2 after ${wonSeconds.toFixed(0)} s`);
    await until(page, 'level 2 under way', s => objects(s.scene).some(
      o => o.components.some(c => c.type === 'InstantiateEnemys' && c.fields.Level === 2)), 30);
    await sleep(2000);
    await page.reload();
    state = await until(page, 'the game scene after the reload', s => has(s, 'CanvaScr'));
    state = await until(page, 'the spawner at the saved level', s => objects(s.scene).some(
      o => o.components.some(c => c.type === 'InstantiateEnemys' && c.fields.Level === 2)), 10);
    check(true, 'after a reload the game goes on at level 2');
    await page.setOfflineMode(true);
    await page.reload();
    await until(page, 'the game scene with no network', s => has(s, 'CanvaScr'));
    check(true, 'with no network the game starts from the service worker\'s cache');
    await page.setOfflineMode(false);

    // 6. Portrait.
    await page.setViewport({...phone, width: phone.height, height: phone.width});
    state = await until(page, 'the turn-your-phone cover', s => objects(s.scene).some(
      o => o.path === 'PortraitCanvas/Cover' && o.activeInHierarchy), 10);
    check(state.screen[0] < state.screen[1], `portrait: the game asks to turn the phone (${state.screen.join('x')})`);
    await sleep(500);
    await page.screenshot({path: join(shots, 'portrait.png')});
    await page.setViewport(phone);
    await until(page, 'the cover gone in landscape', s => !objects(s.scene).some(
      o => o.path === 'PortraitCanvas/Cover' && o.activeInHierarchy), 10);

    // 7. A damaged store: set aside, and the game starts from the defaults.
    await page.evaluate(() => {
      FS.writeFile('/save/prefs.json', '{"ironwake-prefs": 1, "values": {"_Level": {"int": 2');
      Module.ironwakeWriteThrough();
    });
    await page.evaluate(() => ironwake.saved());
    await page.reload();
    await until(page, 'the spawner at level 1 after a damaged store', s => objects(s.scene).some(
      o => o.components.some(c => c.type === 'InstantiateEnemys' && c.fields.Level === 1)), 30);
    const folder = await page.evaluate(() => FS.readdir('/save'));
    check(folder.some(name => name.startsWith('prefs.json.damaged')),
          `a damaged store is set aside (${folder.filter(n => !n.startsWith('.')).join(', ')})`);
    check(warnings.some(line => line.startsWith('the preferences file /save/prefs.json is damaged')),
          'the console says so in the game\'s own words, without a prefix');

    // 8. Quit, then play again.
    state = await until(page, 'the game scene to quit from', s => has(s, 'CanvaScr') && 'Hud/Home' in s.controls);
    at = control(state, 'Hud/Home');
    await page.touchscreen.tap(at.x, at.y);
    state = await until(page, 'the home menu', s => 'Hud/HomeMenu/Panel/Menu/Quit' in s.controls);
    await sleep(300);  // the menu's entrance
    at = control(state, 'Hud/HomeMenu/Panel/Menu/Quit');
    await page.touchscreen.tap(at.x, at.y);
    await page.waitForFunction(() => document.body.classList.contains('ended'), {timeout: 10000})
      .catch(() => {});
    const again = await page.$('#again');
    const box = again && await again.boundingBox();
    await page.screenshot({path: join(shots, 'quit.png')});
    check(box !== null, 'after quit the page offers to play again');
    check(await page.evaluate(() => history.state === null),
          'after quit the page gives back its history entry: back leaves it as anywhere else');
    await Promise.all([page.waitForNavigation(),
                       page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2)]);
    await until(page, 'the game back after play again', s => has(s, 'CanvaScr'), 30);
    check(true, 'a tap on it starts the game again');

    // 9. The page's own words in the phone's language.
    const chinese = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: 'new',
                                            args: [...args, '--lang=zh-TW', '--accept-lang=zh-TW'],
                                            protocolTimeout: 120000});
    try {
      const zh = await chinese.newPage();
      await zh.setViewport({...phone, width: phone.height, height: phone.width});
      await zh.goto(server.url);
      const shown = await zh.evaluate(() => [document.getElementById('loading')?.textContent ?? '',
                                             document.getElementById('turn').textContent.trim(),
                                             document.getElementById('again').getAttribute('aria-label')]);
      check(shown[1] === '請把手機橫過來' && shown[2] === '再玩一次' && !shown[0].startsWith('Loading'),
            `a phone in Traditional Chinese reads the page in it (${shown.join(' | ')})`);
    } finally {
      await chinese.close();
    }

    // 10. Level 30, at the page's bound on the pixel ratio and at the device's full ratio.
    report.level30 = {};
    for (const [name, query] of [[`ratio ${canvasRatio}`, ''], ['full ratio', '&pixel-ratio=full']]) {
      await page.evaluate(() => {
        const store = {'ironwake-prefs': 1, values: {_Level: {int: 30}, _guidesDone: {int: 1}}};
        FS.writeFile('/save/prefs.json', JSON.stringify(store));
        Module.ironwakeWriteThrough();
      });
      await page.evaluate(() => ironwake.saved());
      await page.goto(server.url + '?autopilot=1&seed=7&frame-stats=1' + query);
      state = await until(page, 'level 30', s => objects(s.scene).some(o => o.components.some(
        c => c.type === 'InstantiateEnemys' && c.fields.Level === 30)), 30);
      await sleep(8000);  // the wave under way
      const first = await page.evaluate(() => ironwake.frameStats(true));
      const frames = await page.evaluate(() => {
        const start = ironwake.timing.frames.length, t0 = performance.now();
        return new Promise(resolve => setTimeout(() => resolve({
          work: ironwake.timing.frames.slice(start), starts: ironwake.timing.starts.slice(start),
          seconds: (performance.now() - t0) / 1000}), 10000));
      });
      const stats = await page.evaluate(() => ironwake.frameStats());
      await page.screenshot({path: join(shots, query ? 'level30-full.png' : 'level30.png')});
      const ms = list => {
        const sorted = [...list].sort((a, b) => a - b);
        const at = p => +sorted[Math.floor(sorted.length * p)].toFixed(1);
        return {median: at(0.5), p99: at(0.99), max: +sorted[sorted.length - 1].toFixed(1)};
      };
      const phases = {};
      for (const phase of ['frame', 'render', 'present', 'physics', 'update'])
        phases[phase] = stats.phases[phase].map(v => +v.toFixed(1));
      report.level30[name] = {
        canvas: state.screen.join('x'),
        framesPerSecond: +(frames.work.length / frames.seconds).toFixed(1),
        intervalMs: ms(frames.starts.slice(1).map((t, i) => t - frames.starts[i])),
        callbackMs: ms(frames.work),
        gamePhasesMs: phases,  // [p50, p99, max] from the game's own recorder
        picturesRasterised: stats.rasterisations - first.rasterisations,
      };
      console.log(`level 30, ${name}: ${JSON.stringify(report.level30[name])}`);
    }
  } finally {
    console.log('figures: ' + JSON.stringify(report));
    await browser.close();
    await server.close();
  }
}

main().catch(error => {
  console.error(error.message);
  process.exit(1);
});
