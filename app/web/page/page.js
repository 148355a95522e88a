// The page around the game:
//   0. its own few words, shown before the game draws, in the language the game starts in;
//   1. its command line, from the address (?autopilot=1&seed=7 is --autopilot --seed 7);
//   2. its saves, in IndexedDB: read before the game starts, written through at every flush;
//   3. the phone's screen: the first touch goes fullscreen, locks landscape and starts the sound;
//   4. a look at the game for tests (window.ironwake), and offline starts (sw.js);
//   5. the game's end (the home menu's quit): a page cannot close itself, so it offers a button
//      that starts the game again;
//   6. the phone's back gesture or button is the game's own back while it plays.
(function () {
  'use strict';
  const saveFolder = '/save';

  // --- 0. The page's own words -------------------------------------------------------------------
  // The game's language: ?lang=..., else the browser's (Chinese by script, as the game tells it).
  const pageWords = {
    English: {tag: 'en', loading: 'Loading…', turn: 'Turn your phone', again: 'Play again'},
    ChineseSimplified: {tag: 'zh-Hans', loading: '加载中…', turn: '请把手机横过来', again: '再玩一次'},
    ChineseTraditional: {tag: 'zh-Hant', loading: '載入中…', turn: '請把手機橫過來', again: '再玩一次'},
  };
  function pageLanguage() {
    const asked = new URLSearchParams(location.search).get('lang');
    if (asked && pageWords[asked]) return asked;
    const locale = (navigator.language || '').toLowerCase();
    if (!locale.startsWith('zh')) return 'English';
    return /-(hant|tw|hk|mo)(-|$)/.test(locale) ? 'ChineseTraditional' : 'ChineseSimplified';
  }
  const words = pageWords[pageLanguage()];
  document.documentElement.lang = words.tag;
  document.getElementById('loading').textContent = words.loading;
  document.getElementById('turn-words').textContent = words.turn;
  document.getElementById('again').setAttribute('aria-label', words.again);

  // --- 1. Command line ---------------------------------------------------------------------------
  const flags = new Set(['autopilot', 'frame-stats']);
  const valued = new Set(['seed', 'lang', 'scene']);
  const args = ['--prefs', saveFolder + '/prefs.json',
                '--size', Math.max(1, innerWidth) + 'x' + Math.max(1, innerHeight)];
  // The page's own option: the canvas's pixels per CSS pixel, the device's ratio up to 2 (the
  // pixels beyond cost more than they show: docs/web.md); ?pixel-ratio=full for the device's
  // own, or another bound.
  let mostPixelRatio = 2;
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (flags.has(name) && value !== '0') args.push('--' + name);
    else if (valued.has(name)) args.push('--' + name, value);
    else if (name === 'pixel-ratio') mostPixelRatio = value === 'full' ? 0 : +value || mostPixelRatio;
  }

  // --- 2. Saves ----------------------------------------------------------------------------------
  // One write-through at a time; flushes meanwhile are folded into one more after it. It starts
  // once the frame that flushed is over: a store's save flushes its temporary file before it
  // renames it, and only the frame's end sees the files whole.
  let scheduled = false, writing = false, again = false, written = 0;
  const settledWaiters = [];
  function writeThrough() {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      if (writing) again = true;
      else writeNow();
    });
  }
  function writeNow() {
    writing = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn('saves: cannot write IndexedDB: ' + error);
      writing = false;
      if (again) { again = false; writeNow(); return; }
      ++written;
      settledWaiters.splice(0).forEach(resolve => resolve(written));
    });
  }
  function mountSaves() {
    FS.mkdir(saveFolder);
    FS.mount(IDBFS, {}, saveFolder);
    Module.addRunDependency('saves');
    FS.syncfs(true, function (error) {
      if (error) console.warn('saves: cannot read IndexedDB, starting from defaults: ' + error);
      Module.removeRunDependency('saves');
    });
  }

  // --- 3. The phone's screen ---------------------------------------------------------------------
  const canvas = document.getElementById('canvas');
  canvas.addEventListener('contextmenu', e => e.preventDefault());
  // Pinches, double-tap zoom and pull-to-refresh are the browser's unless every move is refused.
  document.addEventListener('touchmove', e => e.preventDefault(), {passive: false});
  document.addEventListener('gesturestart', e => e.preventDefault());
  document.addEventListener('dblclick', e => e.preventDefault());

  let wentFullscreen = false;
  function onGesture() {
    // Browsers allow fullscreen and sound only from inside a user's gesture.
    const root = document.documentElement;
    if (!wentFullscreen && root.requestFullscreen && !document.fullscreenElement) {
      wentFullscreen = true;
      root.requestFullscreen({navigationUI: 'hide'})
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});  // not allowed here (a desktop, an iPhone): play in the page
    }
    const sound = Module.SDL2 && Module.SDL2.audioContext;
    if (sound && sound.state === 'suspended') sound.resume();
  }
  for (const kind of ['touchend', 'mouseup', 'keydown'])
    addEventListener(kind, onGesture, {capture: true});
  for (const kind of ['touchend', 'mouseup', 'keydown'])
    addEventListener(kind, holdBack, {capture: true});

  // --- 4. A look at the game ---------------------------------------------------------------------
  const timing = {start: performance.now(), firstFrame: null, frames: [], starts: []};
  let frameStart = 0;
  const dumpWaiters = [], statsWaiters = [];
  window.Module = {
    arguments: args,
    canvas: canvas,
    ironwakeMaxPixelRatio: mostPixelRatio,
    preRun: [mountSaves],
    print: line => console.log(line),
    printErr: line => console.warn(line),
    ironwakeWriteThrough: writeThrough,
    ironwakeDumpWanted: false,
    ironwakeDumped: text => dumpWaiters.splice(0).forEach(resolve => resolve(JSON.parse(text))),
    ironwakeStatsWanted: null,
    ironwakeStats: text => statsWaiters.splice(0).forEach(resolve => resolve(JSON.parse(text))),
    ironwakeEnded: showEnded,
    preMainLoop: () => { frameStart = performance.now(); },
    postMainLoop: () => {
      const now = performance.now();
      if (timing.firstFrame === null) {
        timing.firstFrame = now - timing.start;
        document.getElementById('loading').remove();
        document.body.classList.add('running');
      }
      if (timing.frames.length < 100000) {
        timing.frames.push(now - frameStart);
        timing.starts.push(frameStart);
      }
    },
  };
  window.ironwake = {
    /// The scene as --dump prints it, from the next frame.
    dump: () => new Promise(resolve => { dumpWaiters.push(resolve); Module.ironwakeDumpWanted = true; }),
    /// With ?frame-stats=1, the game's frame phases so far (p50, p99, max in milliseconds), from
    /// the next frame; `restart` begins them anew after. Null without.
    frameStats: (restart = false) => new Promise(resolve => {
      statsWaiters.push(resolve);
      if (Module.ironwakeStatsWanted !== 'restart') Module.ironwakeStatsWanted = restart ? 'restart' : 'read';
    }),
    /// Resolves once every save written so far is in IndexedDB.
    saved: () => writing || scheduled ? new Promise(resolve => settledWaiters.push(resolve))
                                      : Promise.resolve(written),
    /// Milliseconds from the page's start to the first drawn frame; each frame's work and start.
    timing: timing,
    renderer: () => {
      const gl = canvas.getContext('webgl') || canvas.getContext('experimental-webgl');
      return gl ? gl.getParameter(gl.VERSION) : null;
    },
  };

  // --- 5. The game's end ------------------------------------------------------------------------
  function showEnded() {
    letBackGo();
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
    document.body.classList.add('ended');
    document.getElementById('again').focus();
  }
  document.getElementById('again').addEventListener('click', () => location.reload());

  // --- 6. The back gesture ----------------------------------------------------------------------
  // On a phone the back gesture (or button) would leave the page in the middle of a level. While
  // the game plays, the page keeps one history entry of its own above the page's, made at the
  // player's first touch (the browser's back skips an entry made without one); a back that takes
  // it away goes to the game as the phone's back key, Escape (pause, or close the open panel), and
  // the entry is made again. Once the game has ended, back leaves the page as anywhere else.
  let holdingBack = false, leaving = false;
  // A page being left also ends the game (SDL takes the unload for a quit): going back then would
  // undo the navigation under way.
  for (const kind of ['beforeunload', 'pagehide']) addEventListener(kind, () => { leaving = true; });
  function holdBack() {
    if (holdingBack || document.body.classList.contains('ended')) return;
    holdingBack = true;
    history.pushState({ironwake: 'playing'}, '');
  }
  function letBackGo() {
    if (!holdingBack || leaving) return;
    holdingBack = false;
    history.back();
  }
  addEventListener('popstate', () => {
    if (!holdingBack || document.body.classList.contains('ended')) return;
    holdingBack = false;
    Module.ironwakeBacks = (Module.ironwakeBacks || 0) + 1;
    holdBack();
  });

  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
})();
