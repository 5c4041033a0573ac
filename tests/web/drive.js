// Plays the game in Debian's headless Chromium (through playwright-core, never a browser
// of its own) and writes down what the page did; tests/web/browser_test.cpp checks it.
//
//   node tests/web/drive.js --site build-web --out DIR [--checks] [--jobs N] [--warm N]
//                           [--profile FILE] --script FILE [--script FILE ...]
//
// One browser plays every script, each on a fresh `?test` page of its own (a new
// browsing context: nothing saved by one is seen by the next), cross-origin isolated (so
// that its frame times are measured on a 5 us clock), in the headless runner's virtual
// time: the page is stepped frame by frame, taps and drags are real mouse events on the
// canvas, `key back` is the Escape key. A screenshot is taken at every scene switch and
// `shot`, named as the runner's --shots names them; what the page offers as a download
// (a saved photo) is kept. A script point a mouse cannot reach (off the picture) is an
// error of the script, not something to fake. --jobs N plays N scripts at a time (each
// page its own; virtual time makes them independent of each other's pace).
//
// --checks adds, after the first script, the page's own checks:
//   - the letterbox, on the first script's page: in a wider window a press lands on the
//     same design point and a press on a bar is nobody's;
//   - the page reloaded (same context): the settings kept, the grown-up gate in front of
//     the main menu's store link, and a feed request through fetch();
//   - a normal page (the browser's own animation frames) on a fresh context, served as a
//     plain static server serves it (not isolated): the figures (load, first frame, main
//     menu, frame times) and sound locked until the first touch.
// --warm N plays each script N times more before the one written down, each play on a
// new page that the last one opened: the same renderer gives the new page's identical
// WebAssembly module the code it has compiled so far, so the one written down runs on
// the optimizing tier's code where the chapter runs hot. For frame figures only.
// --profile writes a CPU profile (.cpuprofile, for Chromium's DevTools) of the last
// script's play; link the page with --profiling-funcs to see the wasm functions' names.
// PELORA_CHROMIUM_ARGS adds arguments to Chromium's (e.g. --js-flags=--no-liftoff).
//
// It serves the site on 127.0.0.1 (an ephemeral port) and blocks every other address.
// DIR/NAME/ (NAME: the script's file name without .txt) gets events.log (the console's
// event-log lines), shots/, downloads/ and played.json, written as soon as that script
// has been played; DIR/result.json has the browser, the flags, the scripts' names and
// the checks' findings. The exit status is 0 when the browser could be driven at all (a
// script that failed says so in its played.json).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');

function requirePlaywright() {
  try {
    return require('playwright-core');
  } catch (err) {
    throw new Error('playwright-core not found (make web installs it; NODE_PATH=' + (process.env.NODE_PATH || '') + ')');
  }
}

function args() {
  const a = { site: 'build-web', scripts: [], out: 'web-run', checks: false, warm: 0, jobs: 1, scriptTimeoutMs: 240000 };
  const v = process.argv.slice(2);
  for (let i = 0; i < v.length; i++) {
    const k = v[i];
    if (k === '--site') a.site = v[++i];
    else if (k === '--script') a.scripts.push(v[++i]);
    else if (k === '--out') a.out = v[++i];
    else if (k === '--checks') a.checks = true;
    else if (k === '--warm') a.warm = Number(v[++i]);
    else if (k === '--jobs') a.jobs = Number(v[++i]);
    else if (k === '--profile') a.profile = v[++i];
    else throw new Error('unknown option ' + k);
  }
  if (!a.scripts.length || a.scripts.some((p) => !p)) throw new Error('--script FILE is required');
  if (!(a.warm >= 0 && a.warm <= 20)) throw new Error('--warm takes 0 to 20');
  if (!(a.jobs >= 1 && a.jobs <= 16)) throw new Error('--jobs takes 1 to 16');
  const names = a.scripts.map(scriptName);
  if (new Set(names).size !== names.length) throw new Error('two scripts of the same name');
  return a;
}

const scriptName = (file) => path.basename(file).replace(/\.txt$/, '');

// --- the server --------------------------------------------------------------------------------

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

// Serves `root` and, for the feed check, /feeds/*. With `?feeds` in the page's address
// the page is told the feed server is this one (as whoever deploys it would say).
function serve(root) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/feeds/hello.txt') {
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
      res.end('hello from the feed server');
      return;
    }
    if (url.pathname.startsWith('/feeds/')) { res.writeHead(404, { 'Access-Control-Allow-Origin': '*' }); res.end(); return; }
    const file = path.resolve(base, '.' + decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
    if (file !== base && !file.startsWith(base + path.sep)) { res.writeHead(403); res.end(); return; }
    fs.stat(file, (statErr, st) => {
      if (statErr || !st.isFile()) { res.writeHead(404); res.end(); return; }
      const page = path.basename(file) === 'index.html';
      const headers = { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' };
      if (page) {
        // The page itself is rewritten for some addresses (below): never kept.
        headers['Cache-Control'] = 'no-store';
      } else {
        // The rest as a plain static server sends it: dated and tagged, so that a
        // browser may keep it and ask again with If-None-Match.
        const tag = '"' + st.size.toString(16) + '-' + Math.floor(st.mtimeMs).toString(16) + '"';
        headers['ETag'] = tag;
        headers['Last-Modified'] = st.mtime.toUTCString();
        if (req.headers['if-none-match'] === tag) { res.writeHead(304, headers); res.end(); return; }
      }
      // `?isolated`: the page cross-origin isolated, as a server sending these two headers
      // makes it; its clock then ticks in 5 us steps instead of 100 us, fine enough for the
      // frame figures. (Everything the page loads is its own origin's.)
      if (page && url.searchParams.has('isolated')) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      fs.readFile(file, (err, data) => {
        if (err) { res.writeHead(404); res.end(); return; }
        if (page && url.searchParams.has('feeds')) {
          const origin = 'http://' + req.headers.host;
          data = Buffer.from(data.toString('utf8').replace(
            '<meta name="pelora-feed-server" content="">', '<meta name="pelora-feed-server" content="' + origin + '">'));
        }
        res.writeHead(200, headers);
        res.end(data);
      });
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- the browser ------------------------------------------------------------------------------

function systemChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const p = execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
      if (p) return p;
    } catch (err) { /* next */ }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// One browser for the whole run.
async function launch(chromium) {
  return chromium.launch({
    executablePath: systemChromium(),
    headless: true,
    // Chromium's sandbox cannot run as root; anyone else keeps it.
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
    // The browser's own autoplay rule, so the page must unlock sound with a touch.
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required', '--mute-audio'],
    args: launchArgs(),
  });
}
// Playwright adds its own (headless, no sandbox as root, ...); none of them touches the
// JavaScript or WebAssembly compilers.
const launchArgs = () => [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=document-user-activation-required',
  // Anything but this machine's loopback goes to a closed port: nothing leaves the
  // machine even past the route fence (below).
  '--proxy-server=http://127.0.0.1:9',
  ...extraArgs()];
const extraArgs = () => (process.env.PELORA_CHROMIUM_ARGS || '').split(' ').filter(Boolean);

// A fresh browsing context: its own storage, cache and cookies.
async function openContext(browser, viewport) {
  return browser.newContext({ viewport, deviceScaleFactor: 1, acceptDownloads: true });
}

// Records the console's event-log lines and the page's errors.
function watch(page, origin, blocked) {
  const w = { events: [], notes: [], errors: [], blocked: blocked || [] };
  page.on('console', (m) => {
    const text = m.text();
    if (/^t=\d/.test(text)) w.events.push(text);
    else if (m.type() === 'error' || m.type() === 'warning') {
      // The feed check asks for a missing file on purpose, and this server has none of the
      // promotion's feeds: the game meets their 404s and keeps its plain quit dialog.
      const where = (m.location() && m.location().url) || '';
      const expected = where.includes('/feeds/missing') || where.includes('/tamblewick_extra/');
      if (!expected) w.errors.push('console ' + m.type() + ': ' + text + ' ' + where);
    }
    else w.notes.push(text);
  });
  page.on('pageerror', (e) => w.errors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => {
    if (r.url().startsWith(origin)) w.errors.push('request failed: ' + r.url());
    else w.blocked.push(r.url());  // stopped by the closed proxy
  });
  return w;
}

// Nothing leaves this machine: the page's own origin only; a link out gets a stub page.
async function fence(context, origin, blocked) {
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(origin + '/')) return route.continue();
    blocked.push(url);
    return route.fulfill({ status: 200, contentType: 'text/html', body: '<title>outside</title>' });
  });
}

// --- playing a script ---------------------------------------------------------------------------

// Runs `fn(arg)` in the page without lending it a user gesture (playwright's own
// evaluate does lend one, which would unlock the page's sound before any touch).
async function run(page, fn, arg) {
  if (!page.cdp) page.cdp = await page.context().newCDPSession(page);
  const r = await page.cdp.send('Runtime.evaluate', {
    expression: '(' + fn.toString() + ')(' + JSON.stringify(arg === undefined ? null : arg) + ')',
    returnByValue: true, awaitPromise: true, userGesture: false,
  });
  if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text));
  return r.result.value;
}

async function until(page, fn, arg, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await run(page, fn, arg)) return;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 10));
  }
}

class Player {
  // `outDir` null: no screenshots (a warm-up play).
  constructor(page, outDir) {
    this.page = page;
    this.shots = outDir ? path.join(outDir, 'shots') : null;
    if (this.shots) fs.mkdirSync(this.shots, { recursive: true });
    this.count = 0;
    this.taken = [];
    this.mouse = null;  // last CSS position
    this.pointerEvents = 0;  // the pointer events sent so far
    this.seen = 0;           // of them, those the page is known to have seen
    this.box = null;         // the canvas on the page (see view())
    this.dt = 1 / 30;
  }

  // Runs fn(arg) in the page once it has seen every pointer event sent: nothing in the
  // page is read or stepped before the input the script gave it has arrived.
  async call(fn, arg) {
    await this.sync();
    return run(this.page, fn, arg);
  }
  async sync() {
    if (this.seen >= this.pointerEvents) return;
    await until(this.page, (n) => Module.page.state.pointerEvents >= n, this.pointerEvents, 5000, 'the page to see the mouse');
    this.seen = this.pointerEvents;
  }

  state() { return this.call(() => Module.page.state); }

  // The canvas's box in CSS pixels and its size in pixels; asked once, until the window
  // changes (forget()).
  async view() {
    if (!this.box) {
      this.box = await run(this.page, () => {
        const c = document.getElementById('screen');
        const r = c.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, w: c.width, h: c.height };
      });
    }
    return this.box;
  }
  forget() { this.box = null; this.mouse = null; }

  // The stage as it stands (drawn afresh: input since the last frame may have moved it).
  async shot(name, fresh) {
    if (!this.shots) return;
    if (fresh) await this.call(() => Module._web_draw());
    const clean = (name.slice(0, 64).replace(/[^A-Za-z0-9._-]/g, '_')) || 'shot';
    const file = path.join(this.shots, String(++this.count).padStart(4, '0') + '-' + clean + '.png');
    const b = await this.view();
    await this.page.screenshot({ path: file, clip: { x: b.x, y: b.y, width: b.width, height: b.height } });
    this.taken.push(path.basename(file));
  }

  // Runs n frames, with a picture after each that brought a new scene (as --shots does).
  // The check that the page has seen the input rides along with the step.
  async step(n) {
    while (n > 0) {
      let r = await run(this.page, ([k, want]) => (Module.page.state.pointerEvents >= want ? Module._web_step(k) : -1),
                        [n, this.pointerEvents]);
      if (r < 0) {
        await this.sync();
        continue;
      }
      this.seen = this.pointerEvents;
      const done = r & 0xfffff;
      n -= done;
      if (r & (1 << 20)) await this.shot((await this.state()).scene);
      if (done === 0) break;  // the game ended
    }
  }

  async wait(seconds) { await this.step(Math.round(seconds / this.dt)); }

  // Design point -> CSS pixels of the page, through the canvas's letterbox.
  async css(p) {
    const b = await this.view();
    const s = Math.min(b.width / b.w, b.height / b.h);
    const ox = (b.width - b.w * s) / 2, oy = (b.height - b.h * s) / 2;
    return [b.x + ox + p[0] * s, b.y + oy + (b.h - p[1]) * s];
  }

  async resolve(point) {
    if (!point.path) return [point.x, point.y];
    const found = await this.call((p) => JSON.parse(UTF8ToString(Module.ccall('web_find', 'number', ['string'], [p]))), point.path);
    if (!found) throw new Error("no node matches '@" + point.path + "' in scene " + (await this.state()).scene);
    return found;
  }

  // A script point the mouse goes to: on the picture, or the script asks for what no
  // mouse (and no finger on a phone) can do.
  async reach(point) {
    const p = await this.resolve(point);
    const b = await this.view();
    if (!(p[0] >= 0 && p[1] >= 0 && p[0] < b.w && p[1] < b.h)) {
      throw new Error('design point (' + p[0].toFixed(1) + ', ' + p[1].toFixed(1) + ')' +
                      (point.path ? " of '@" + point.path + "'" : '') + ' is off the picture: a mouse cannot touch it there');
    }
    return p;
  }

  // Sends a mouse action, as the browser's own input events (those a real mouse makes);
  // whatever reads or steps the page next waits until it has seen them. A button goes up
  // where it is asked to with no move on the way, as a finger lifts where it leaves the
  // glass (and as the runner's `up` does).
  async mouseAction(kind, at) {
    if (!this.page.cdp) this.page.cdp = await this.page.context().newCDPSession(this.page);
    const send = (type, p, pressed) => {
      this.pointerEvents++;
      return this.page.cdp.send('Input.dispatchMouseEvent', {
        type, x: p[0], y: p[1], button: type === 'mouseMoved' && !pressed ? 'none' : 'left',
        buttons: pressed ? 1 : 0, clickCount: type === 'mouseMoved' ? 0 : 1,
      });
    };
    const moved = at && (!this.mouse || this.mouse[0] !== at[0] || this.mouse[1] !== at[1]);
    if (kind === 'up') {
      if (at) this.mouse = at;
      await send('mouseReleased', this.mouse || [0, 0], false);
      this.buttonDown = false;
    } else {
      if (moved) {
        // The canvas fills the window, and holds the pointer while pressed.
        await send('mouseMoved', at, this.buttonDown);
        this.mouse = at;
      }
      if (kind === 'down') {
        await send('mousePressed', this.mouse || [0, 0], true);
        this.buttonDown = true;
      }
    }
  }

  async play(commands) {
    for (const c of commands) {
      try {
        await this.command(c);
      } catch (err) {
        throw new Error('script line ' + c.line + ' (' + c.kind + '): ' + err.message);
      }
    }
    await this.sync();
  }

  async command(c) {
    switch (c.kind) {
      case 'wait': return this.wait(c.seconds);
      case 'shot': return this.shot(c.name, true);
      case 'tap': {
        const at = await this.css(await this.reach(c.from));
        await this.mouseAction('down', at);
        await this.step(1);
        return this.mouseAction('up', at);
      }
      case 'down': return this.mouseAction('down', await this.css(await this.reach(c.from)));
      case 'move': return this.mouseAction('move', await this.css(await this.reach(c.from)));
      case 'up': return this.mouseAction('up', await this.css(await this.reach(c.from)));
      case 'cancel': {
        // A mouse cannot be cancelled: leaving the picture is what cancels a touch.
        await this.mouseAction('move', [-20, -20]);
        return this.mouseAction('up', null);
      }
      case 'drag': {
        const from = await this.reach(c.from), to = await this.reach(c.to);
        await this.mouseAction('down', await this.css(from));
        const frames = Math.max(1, Math.round(c.seconds / this.dt));
        for (let i = 1; i <= frames; i++) {
          await this.step(1);
          const t = i / frames;
          // The runner's float lerp, so the points are the same.
          const f = Math.fround;
          const p = [f(from[0] + f(f(to[0] - from[0]) * f(t))), f(from[1] + f(f(to[1] - from[1]) * f(t)))];
          await this.mouseAction('move', await this.css(i === frames ? to : p));
        }
        return this.mouseAction('up', await this.css(to));
      }
      case 'key': {
        const keys = { 1: 'Escape', 4: 'Enter', 5: ' ' };  // KeyCode: BACK, ENTER, SPACE
        await this.sync();
        if (keys[c.key]) return this.page.keyboard.press(keys[c.key] === ' ' ? 'Space' : keys[c.key]);
        // Escape and Backspace are the page's back key; their own codes go straight in.
        return this.call((k) => Module._web_key_code(k), c.key);
      }
      case 'background':
      case 'foreground':
        return this.call((hidden) => {
          Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
          document.dispatchEvent(new Event('visibilitychange'));
        }, c.kind === 'background');
      default: throw new Error('unknown command');
    }
  }
}

async function loadTestPage(page, origin, query) {
  await page.goto(origin + '/index.html?' + query);
  await until(page, () => typeof Module === 'object' && Module.page && Module.page.state.launched, null, 60000, 'the game to launch');
}

// --- the sessions -------------------------------------------------------------------------------

// Plays `file` on a fresh page of its own; the page is kept open for `then(session)`
// (the checks that go on from the played state). Writes DIR/NAME/ and returns what
// played.json says.
async function playScript(browser, origin, opts, file, then) {
  const name = scriptName(file);
  const out = path.join(opts.out, name);
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const played = { name, script: file };
  const began = Date.now();
  const context = await openContext(browser, { width: 960, height: 640 });
  const blocked = [];
  await fence(context, origin, blocked);
  // What the page hands the person as a file (a saved photo), kept as it came.
  const downloads = [];
  const saving = [];
  const attach = (p) => {
    const watcher = watch(p, origin, blocked);
    p.on('download', (d) => {
      const where = path.join(out, 'downloads', d.suggestedFilename());
      fs.mkdirSync(path.dirname(where), { recursive: true });
      saving.push(d.saveAs(where).then(() => downloads.push(d.suggestedFilename()),
                                        (err) => watcher.errors.push('download ' + d.suggestedFilename() + ': ' + err.message)));
    });
    return watcher;
  };
  let page = await context.newPage();
  let w = attach(page);
  const timer = setTimeout(() => { played.failure = 'timed out'; context.close().catch(() => {}); }, opts.scriptTimeoutMs);
  try {
    const text = fs.readFileSync(file, 'utf8');
    let player = null;
    played.warmStats = [];
    for (let round = 0; round <= opts.warm; round++) {
      const last = round === opts.warm;
      if (round === 0) {
        await loadTestPage(page, origin, 'test&isolated');
      } else {
        // The next play on a page the last one opens: the same origin, so the same
        // renderer, whose compiled WebAssembly (optimized by now where it ran hot) the
        // new page's identical module is given. The old page goes once the new one runs.
        const opened = context.waitForEvent('page');
        await run(page, (u) => { window.open(u, '_blank'); }, origin + '/index.html?test&isolated');
        const previous = page;
        page = await opened;
        w = attach(page);
        await until(page, () => typeof Module === 'object' && Module.page && Module.page.state.launched, null, 60000, 'the game to launch');
        await previous.close();
      }
      played.isolated = await run(page, () => self.crossOriginIsolated === true);
      const parsed = await run(page, ([t, n]) => JSON.parse(UTF8ToString(Module.ccall('web_parse_script', 'number', ['string', 'string'], [t, n]))), [text, file]);
      if (parsed.error) throw new Error(parsed.error);
      player = new Player(page, last ? out : null);
      // A CPU profile of the played script (link the page with --profiling-funcs for names).
      if (opts.profile && last) {
        page.profiler = await context.newCDPSession(page);
        await page.profiler.send('Profiler.enable');
        await page.profiler.send('Profiler.setSamplingInterval', { interval: 100 });
        await page.profiler.send('Profiler.start');
      }
      await player.play(parsed.commands);
      // As the storyboard does: let the last step's answer reach the pictures.
      await player.wait(2.0);
      if (opts.profile && last) {
        const { profile } = await page.profiler.send('Profiler.stop');
        fs.writeFileSync(opts.profile, JSON.stringify(profile));
      }
      if (!last) played.warmStats.push(await run(page, () => JSON.parse(UTF8ToString(Module._web_stats()))));
    }
    const st = await player.state();
    played.audioAtEnd = st.audio;
    played.soundsStarted = st.soundsStarted;
    played.shots = player.taken;
    played.scriptStats = await run(page, () => JSON.parse(UTF8ToString(Module._web_stats())));
    played.scriptEndTime = st.time;
    played.ended = st.ended;  // the game quit (and the page stepped no further)
    played.events = w.events.slice();
    await Promise.all(saving);
    played.downloads = downloads.slice().sort();
    played.errors = w.errors.slice();
    played.blocked = w.blocked.slice();
    played.wallMs = Date.now() - began;
    // Written before any further check, so that a reader may start on it.
    fs.writeFileSync(path.join(out, 'events.log'), played.events.map((l) => l + '\n').join(''));
    writeJson(path.join(out, 'played.json'), played);
    if (then) await then({ context, page, w, player, played });
  } catch (err) {
    played.failure = played.failure || String(err && err.stack ? err.stack : err);
    played.events = played.events || w.events.slice();
    played.errors = played.errors || w.errors.slice();
    writeJson(path.join(out, 'played.json'), played);
    throw err;
  } finally {
    clearTimeout(timer);
    await context.close().catch(() => {});
  }
  return played;
}

// Written whole or not at all: a reader never sees half a file.
function writeJson(file, value) {
  fs.writeFileSync(file + '.part', JSON.stringify(value, null, 1));
  fs.renameSync(file + '.part', file);
}

// The page's own checks, on the first script's page once it has been played.
async function pageChecks(origin, opts, result, { context, page, w, player, played }) {
  // The letterbox: a window wider than the picture; bars left and right.
  await page.setViewportSize({ width: 1200, height: 700 });
  player.forget();
  const lb = {};
  const before = (await player.state()).inputs;
  const at = await player.css([480, 320]);
  lb.cssPoint = at;
  await player.mouseAction('down', at);
  const s1 = await player.state();
  lb.touchAt = s1.touch;
  lb.touching = s1.touching;
  await player.mouseAction('move', [10, 350]);  // onto the left bar: cancelled
  const s2 = await player.state();
  lb.cancelledOnBar = !s2.touching && s2.inputs === s1.inputs + 1;
  await player.mouseAction('up', null);
  await player.mouseAction('down', [30, 200]);  // a press on a bar is nobody's
  await player.mouseAction('up', [30, 200]);
  lb.barPressIgnored = (await player.state()).inputs === before + 2;
  result.letterbox = lb;

  await page.waitForFunction(() => Module.page.storage.clean(), null, { timeout: 10000 });
  result.savesBeforeReload = (await player.state()).saves;
  // What went wrong from here on is the reload's.
  const errorsBefore = played.errors.length, blockedBefore = played.blocked.length;

  // --- the page again, same context ---
  await page.setViewportSize({ width: 960, height: 640 });
  w.events.length = 0;
  await loadTestPage(page, origin, 'test&feeds');
  const again = {};
  again.isOnMain = await page.evaluate(() => UTF8ToString(Module.ccall('web_store_get', 'number', ['string'], ['isOnMain'])));
  const p2 = new Player(page, path.join(opts.out, 'reload'));
  while ((await p2.state()).scene !== 'MainMenu' && (await p2.state()).frames < 600) await p2.step(15);
  await p2.wait(2.5);  // the menu's buttons answer once it has come in
  // The store link: a wrong answer opens nothing, the right one opens a new tab.
  const gate = {};
  const popups = [];
  context.on('page', (p) => popups.push(p));
  await p2.command({ kind: 'tap', from: { path: 'moreFun' } });
  await page.waitForFunction(() => Module.page.state.gate === 'open', null, { timeout: 5000 });
  gate.opened = true;
  await page.fill('#gate input', '1000');
  await page.click('#gate button[type=submit]');
  p2.mouse = null;  // the click moved the mouse
  gate.afterWrong = await page.evaluate(() => Module.page.state.gate);
  await p2.step(5);
  gate.popupsAfterWrong = popups.length;
  await p2.command({ kind: 'tap', from: { path: 'moreFun' } });
  await page.waitForFunction(() => Module.page.state.gate === 'open', null, { timeout: 5000 });
  const q = await page.textContent('#gate .question');
  const sum = q.match(/(\d+) \+ (\d+)/);
  await page.fill('#gate input', String(Number(sum[1]) + Number(sum[2])));
  await page.click('#gate button[type=submit]');
  p2.mouse = null;
  await page.waitForFunction(() => Module.page.state.gate === 'passed', null, { timeout: 5000 });
  for (let i = 0; i < 50 && popups.length === 0; i++) await page.waitForTimeout(100);
  gate.popups = popups.map((p) => p.url());
  for (const p of popups) await p.close();
  again.gate = gate;
  // A feed through fetch(): one answer, one missing file.
  await page.evaluate((o) => {
    Module.ccall('web_http_get', null, ['string', 'string'], [o + '/feeds/hello.txt', 'hello']);
    Module.ccall('web_http_get', null, ['string', 'string'], [o + '/feeds/missing.txt', 'missing']);
  }, origin);
  for (let i = 0; i < 100; i++) {
    const notes = (await p2.state()).notes.filter((n) => n.startsWith('web: http '));
    if (notes.length >= 2) break;
    await p2.step(1);
    await page.waitForTimeout(20);
  }
  again.http = (await p2.state()).notes.filter((n) => n.startsWith('web: http '));
  again.events = w.events.slice();
  again.errors = w.errors.slice(errorsBefore);
  again.blocked = w.blocked.slice(blockedBefore);
  result.reload = again;
}

async function live(browser, origin, result) {
  const context = await openContext(browser, { width: 960, height: 640 });
  const page = await context.newPage();
  const w = watch(page, origin);
  await fence(context, origin, w.blocked);
  try {
    await page.goto(origin + '/index.html');
    // Sound: the splash's tune finds the browser's audio locked; a click unlocks it. (Only
    // the console is read meanwhile: any evaluation in the page would count as a gesture.)
    const note = async (text) => {
      for (let i = 0; i < 300 && !w.notes.includes(text); i++) await new Promise((r) => setTimeout(r, 20));
      return w.notes.includes(text);
    };
    result.audioBeforeTouch = (await note('web: sound suspended')) ? 'suspended' : w.notes.filter((n) => n.startsWith('web: sound')).join(', ');
    await page.mouse.click(3, 3);
    result.audioAfterTouch = (await note('web: sound running')) ? 'running' : w.notes.filter((n) => n.startsWith('web: sound')).join(', ');
    await page.waitForFunction(() => Module.page && Module.page.state.scenes.some((s) => s[0] === 'MainMenu'), null, { timeout: 60000 });
    const t = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const res = performance.getEntriesByType('resource').filter((r) => /pelora\.(js|wasm|data)$/.test(r.name));
      return {
        loadedMs: Module.page.state.loadedMs,
        firstFrameMs: Module.page.state.firstFrameMs,
        mainMenuMs: Module.page.state.scenes.find((s) => s[0] === 'MainMenu')[1],
        bytes: res.reduce((n, r) => n + (r.encodedBodySize || r.transferSize || 0), 0) + (nav ? nav.encodedBodySize || 0 : 0),
      };
    });
    await page.waitForTimeout(3000);  // the menu running at the browser's pace
    t.stats = await page.evaluate(() => JSON.parse(UTF8ToString(Module._web_stats())));
    t.errors = w.errors;
    result.live = t;
  } finally {
    await context.close();
  }
}

async function main() {
  const opts = args();
  fs.mkdirSync(opts.out, { recursive: true });
  const { chromium } = requirePlaywright();
  const server = await serve(opts.site);
  const origin = 'http://127.0.0.1:' + server.address().port;
  const result = { chromium: systemChromium(), flags: extraArgs(), args: launchArgs(), origin, scripts: opts.scripts.map(scriptName) };
  let status = 0, browser = null;
  try {
    browser = await launch(chromium);
    result.version = browser.version();
    // The browser's whole command line (Playwright's own switches too) and its V8, as the
    // browser's version page gives them: for the record of what ran the page.
    try {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto('chrome://version');
      result.commandLine = (await page.textContent('#command_line')).trim();
      result.v8 = (await page.textContent('#js_engine').catch(() => '')).replace(/\s+/g, ' ').trim();
      await context.close();
    } catch (err) { /* only for the record */ }
    // `--jobs` pages at a time, each taking the next script; most of a page's time is
    // spent waiting for the browser's next frame, which delivers a mouse move.
    let next = 0;
    const worker = async () => {
      while (next < opts.scripts.length) {
        const i = next++;
        const checks = opts.checks && i === 0 ? (session) => pageChecks(origin, opts, result, session) : null;
        try {
          await playScript(browser, origin, opts, opts.scripts[i], checks);
        } catch (err) {
          // Written down in its played.json (or the checks' failure below); the next goes on.
          const what = String(err && err.stack ? err.stack : err);
          console.error('drive: ' + scriptName(opts.scripts[i]) + ': ' + what);
          if (checks) result.failure = what;
        }
      }
    };
    await Promise.all(Array.from({ length: opts.jobs }, worker));
    if (opts.checks) await live(browser, origin, result);
  } catch (err) {
    result.failure = String(err && err.stack ? err.stack : err);
    console.error('drive: ' + result.failure);
    status = 1;
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.close();
  }
  if (result.reload) fs.writeFileSync(path.join(opts.out, 'reload-events.log'), result.reload.events.map((l) => l + '\n').join(''));
  writeJson(path.join(opts.out, 'result.json'), result);
  process.exit(status);
}

main().catch((err) => { console.error('drive: ' + (err && err.stack ? err.stack : err)); process.exit(1); });
