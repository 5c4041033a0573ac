// The page side of the web front-end (WebFrontend.h), run before the program starts
// (emcc --pre-js). It owns what only a page can do: the canvas, the pointer, key and
// visibility events, WebAudio, fetch(), the IndexedDB-backed save folder, downloads and
// the grown-up gate in front of links out. The C++ side reaches it through Module.page.
//
// The page's address may carry:
//   ?test        a driver steps the game (Module._web_step) instead of the browser's
//                animation frames; see tests/web/drive.js
//   ?seed=N      the seed of the game's random source (else a fresh one each launch)
// The feed server is the page's own setting: <meta name="pelora-feed-server"> in
// index.html, empty (offline) unless whoever serves the page fills it in.
/* global Module, FS, IDBFS, HEAPU8, HEAP32, addRunDependency, removeRunDependency, _malloc, _free */

Module.page = (function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const P = {};
  P.testMode = params.has('test');

  // --- what a driver (or a curious developer) can read ------------------------------------
  P.state = {
    started: false, launched: false, frames: 0, time: 0, scene: '', touching: false,
    touch: [0, 0], inputs: 0, pointerEvents: 0, audio: 'none', soundsStarted: 0, saves: 0, gate: 'closed',
    ended: false, opened: [], downloads: [], notes: [], scenes: [], firstFrameMs: -1, loadedMs: -1,
  };
  P.note = (text) => { P.state.notes.push(text); console.info(text); };
  // One event-log line: to the console, and the scene switches' times kept for the page's
  // figures (how long to the main menu).
  P.eventLine = (line) => {
    console.log(line);
    const m = / scene (\S+)$/.exec(line);
    if (m) P.state.scenes.push([m[1], performance.now()]);
  };
  P.seed = () => {
    const s = params.get('seed');
    if (s && /^[0-9]{1,15}$/.test(s)) return Number(s);
    return 1 + Math.floor(Math.random() * 2147483646);
  };
  P.feedServer = () => {
    const m = document.querySelector('meta[name="pelora-feed-server"]');
    return (m && m.content ? m.content : '').trim();
  };
  // Called after every shown frame: it changes the state in place (a scene of null: the
  // same as before).
  P.setState = (frames, time, scene, touching, lx, ly, inputs) => {
    const s = P.state;
    s.frames = frames; s.time = time; s.touching = !!touching; s.inputs = inputs;
    if (scene !== null) s.scene = scene;
    s.touch[0] = lx; s.touch[1] = ly;
  };
  // The game quit: a page cannot close itself, so it says what happened.
  P.ended = (status) => {
    P.state.ended = true;
    P.note('web: the game ended (' + status + ')');
    // The last picture stays, dimmed: its buttons answer no more.
    screen().style.opacity = '0.35';
    showMessage('The game has ended. Reload the page to play again.');
    P.storage.sync();
  };
  P.started = (ok) => {
    P.state.launched = ok;
    P.state.loadedMs = performance.now();
    if (!ok) showMessage('The game could not start.');
  };

  // --- the canvas -------------------------------------------------------------------------
  let canvas = null, ctx = null;
  let image = null, imageBuffer = null, imagePtr = 0, wholeNext = true;
  function screen() {
    if (!canvas) {
      canvas = document.getElementById('screen');
      ctx = canvas.getContext('2d', { alpha: false });
      // A context the browser dropped and gave back is blank: the next frame goes up whole.
      canvas.addEventListener('contextrestored', () => { wholeNext = true; });
    }
    return canvas;
  }
  // The frame (w x h premultiplied RGBA at ptr) and the boxes of it the renderer repainted
  // (count of x0, y0, x1, y1 ints at boxes): only those are copied to the canvas. The
  // ImageData is a view of the wasm memory, made again only when memory growth replaces
  // the buffer. The frame is premultiplied and opaque, so it is also the straight colour
  // the canvas wants.
  P.present = (ptr, w, h, boxes, count) => {
    const c = screen();
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; wholeNext = true; }
    if (!image || imageBuffer !== HEAPU8.buffer || imagePtr !== ptr || image.width !== w || image.height !== h) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h);
      imageBuffer = HEAPU8.buffer;
      imagePtr = ptr;
    }
    if (wholeNext) {
      ctx.putImageData(image, 0, 0);
      wholeNext = false;
    } else {
      for (let i = 0, b = boxes >> 2; i < count; i++, b += 4) {
        const x0 = HEAP32[b], y0 = HEAP32[b + 1];
        ctx.putImageData(image, 0, 0, x0, y0, HEAP32[b + 2] - x0, HEAP32[b + 3] - y0);
      }
    }
    if (P.state.firstFrameMs < 0) P.state.firstFrameMs = performance.now();
  };

  function showMessage(text) {
    const m = document.getElementById('message');
    if (m) { m.textContent = text; m.hidden = false; m.dataset.final = '1'; }
  }

  // --- input ------------------------------------------------------------------------------
  // The driver counts the pointer events the page saw (not the capture's end).
  function pointer(kind, e, counted) {
    if (counted !== false) P.state.pointerEvents++;
    const c = screen();
    const r = c.getBoundingClientRect();
    return Module._web_pointer(kind, e.pointerId, e.clientX - r.left, e.clientY - r.top, r.width, r.height);
  }
  function installInput() {
    const c = screen();
    c.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      P.audio.unlock();
      if (pointer(0, e)) {
        try { c.setPointerCapture(e.pointerId); } catch (err) { /* already released */ }
      }
      e.preventDefault();
    });
    c.addEventListener('pointermove', (e) => { pointer(1, e); });
    c.addEventListener('pointerup', (e) => { pointer(2, e); e.preventDefault(); });
    c.addEventListener('pointercancel', (e) => { pointer(3, e); });
    c.addEventListener('lostpointercapture', (e) => { pointer(3, e, false); });
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    const key = (pressed) => (e) => {
      if (P.gate.isOpen()) return;  // the grown-up is typing
      if (pressed) P.audio.unlock();
      if (e.repeat) {  // held down: one press for the game, and no browser action
        if (e.key === 'Escape' || e.key === 'Backspace') e.preventDefault();
        return;
      }
      if (Module.ccall('web_key', 'number', ['string', 'number'], [e.key, pressed ? 1 : 0])) e.preventDefault();
    };
    window.addEventListener('keydown', key(true));
    window.addEventListener('keyup', key(false));
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      Module._web_visibility(hidden ? 1 : 0);
      P.audio.pause(hidden);
      if (hidden) P.storage.sync();
    });
    window.addEventListener('pagehide', () => P.storage.sync());
  }

  // --- sound ------------------------------------------------------------------------------
  P.audio = (function () {
    const A = {};
    let ac = null, musicBus = null, effectBus = null;
    const buffers = new Map();  // path -> {buffer, promise, bytes, used}
    let cachedBytes = 0;
    const kCacheBytes = 64 << 20;
    const voices = new Map();   // effect id -> {source, loop, ended, pending}
    let music = null;           // {path, loop, source, ended}
    let musicVolume = 1;
    let paused = false;

    function context() {
      if (!ac) {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) { P.state.audio = 'unavailable'; return null; }
        ac = new AC();
        musicBus = ac.createGain();
        musicBus.gain.value = musicVolume;
        musicBus.connect(ac.destination);
        effectBus = ac.createGain();
        effectBus.connect(ac.destination);
        ac.onstatechange = () => {
          P.state.audio = ac.state;
          P.note('web: sound ' + ac.state);
          if (running()) startWaiting();
        };
        P.state.audio = ac.state;
        P.note('web: sound ' + ac.state);
      }
      return ac;
    }
    const running = () => ac && ac.state === 'running' && !paused;

    function trim() {
      if (cachedBytes <= kCacheBytes) return;
      // (No destructuring here: this emcc's JS minifier mangles it.)
      const idle = [...buffers.entries()].filter((e) => e[1].buffer).sort((x, y) => x[1].used - y[1].used);
      for (const e of idle) {
        if (cachedBytes <= kCacheBytes) break;
        buffers.delete(e[0]);
        cachedBytes -= e[1].bytes;
      }
    }
    // The decoded sound, or a promise of it (null when it cannot be decoded).
    function decoded(path) {
      let b = buffers.get(path);
      if (!b) {
        b = { buffer: null, promise: null, bytes: 0, used: 0 };
        buffers.set(path, b);
        let data;
        try { data = FS.readFile(path); } catch (err) { data = null; }
        b.promise = !data ? Promise.resolve(null) : new Promise((resolve) => {
          // The callback form works in every browser that has WebAudio.
          context().decodeAudioData(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength),
            (buf) => resolve(buf), () => resolve(null));
        }).then((buf) => {
          if (!buf) { P.note('web: cannot decode ' + path); buffers.delete(path); return null; }
          b.buffer = buf;
          b.bytes = buf.length * buf.numberOfChannels * 4;
          cachedBytes += b.bytes;
          trim();
          return buf;
        });
      }
      b.used = performance.now();
      return b.buffer || b.promise;
    }
    function whenDecoded(path, then) {
      const d = decoded(path);
      if (d && typeof d.then === 'function') d.then((buf) => { if (buf) then(buf); }); else if (d) then(d);
    }

    function startVoice(id, v) {
      whenDecoded(v.path, (buf) => {
        if (v.ended || voices.get(id) !== v || !running()) return;
        const src = ac.createBufferSource();
        src.buffer = buf;
        src.loop = v.loop;
        src.playbackRate.value = v.rate;
        let node = src;
        if (v.pan !== 0 && ac.createStereoPanner) {
          const pan = ac.createStereoPanner();
          pan.pan.value = v.pan;
          node.connect(pan);
          node = pan;
        }
        const gain = ac.createGain();
        gain.gain.value = v.gain;
        node.connect(gain);
        gain.connect(effectBus);
        src.onended = () => { v.ended = true; if (voices.get(id) === v) voices.delete(id); };
        v.source = src;
        v.pending = false;
        src.start();
        P.state.soundsStarted++;
      });
    }
    function startMusic() {
      const m = music;
      if (!m || m.source || m.ended) return;
      whenDecoded(m.path, (buf) => {
        if (music !== m || m.source || m.ended || !running()) return;
        const src = ac.createBufferSource();
        src.buffer = buf;
        src.loop = m.loop;
        src.connect(musicBus);
        src.onended = () => { if (!m.loop) m.ended = true; };
        m.source = src;
        src.start();
        P.state.soundsStarted++;
      });
    }
    // Sound just became allowed: music and loops that waited start now.
    function startWaiting() {
      startMusic();
      voices.forEach((v, id) => { if (v.pending) startVoice(id, v); });
    }

    A.unlock = () => {
      const c = context();
      if (c && c.state !== 'running' && !paused) c.resume().catch(() => {});
    };
    A.pause = (hidden) => {
      paused = hidden;
      if (!ac) return;
      if (hidden) ac.suspend().catch(() => {}); else ac.resume().catch(() => {});
    };

    A.playEffect = (id, path, loop, rate, pan, gain) => {
      if (!context()) return;
      const v = { path, loop, rate, pan, gain, source: null, ended: false, pending: true };
      if (!running() && !loop) return;  // a one-shot sound has its moment; it is gone
      voices.set(id, v);
      if (running()) startVoice(id, v); else decoded(path);
    };
    A.stopEffect = (id) => {
      const v = voices.get(id);
      if (!v) return;
      voices.delete(id);
      v.ended = true;
      if (v.source) { try { v.source.stop(); } catch (err) { /* not started */ } }
    };
    A.stopAllEffects = () => { for (const id of [...voices.keys()]) A.stopEffect(id); };
    A.isEffectPlaying = (id) => voices.has(id);

    A.playMusic = (path, loop) => {
      A.stopMusic();
      if (!context()) return;
      music = { path, loop, source: null, ended: false };
      if (running()) startMusic(); else decoded(path);
    };
    A.stopMusic = () => {
      if (!music) return;
      const m = music;
      music = null;
      m.ended = true;
      if (m.source) { try { m.source.stop(); } catch (err) { /* not started */ } }
    };
    A.setMusicVolume = (v) => {
      musicVolume = v;
      if (musicBus) musicBus.gain.value = v;
    };
    A.isMusicPlaying = () => !!music && !music.ended;
    A.context = () => ac;
    return A;
  })();

  // --- the save folder (IndexedDB) ----------------------------------------------------------
  // The settings store writes its SQLite file under /save at once; the folder is copied to
  // IndexedDB soon after any change (looked for twice a second), and at once when the
  // page is hidden or left.
  P.storage = (function () {
    const S = {};
    let mounted = false, busy = false, again = false, seen = '';
    function fingerprint() {
      const parts = [];
      const walk = (dir) => {
        let names;
        try { names = FS.readdir(dir); } catch (err) { return; }
        for (const n of names) {
          if (n === '.' || n === '..') continue;
          const path = dir + '/' + n;
          let st;
          try { st = FS.stat(path); } catch (err) { continue; }
          if (FS.isDir(st.mode)) walk(path);
          else parts.push(path + ':' + st.size + ':' + (st.mtime && st.mtime.getTime ? st.mtime.getTime() : st.mtime));
        }
      };
      walk('/save');
      return parts.join('|');
    }
    S.mount = () => {
      FS.mkdir('/save');
      FS.mount(IDBFS, {}, '/save');
      addRunDependency('pelora-save');
      FS.syncfs(true, (err) => {
        if (err) P.note('web: the saved settings could not be read (' + err + ')');
        mounted = true;
        seen = fingerprint();
        removeRunDependency('pelora-save');
      });
    };
    S.sync = () => {
      if (!mounted) return;
      if (busy) { again = true; return; }
      busy = true;
      seen = fingerprint();
      FS.syncfs(false, (err) => {
        busy = false;
        if (err) P.note('web: the settings could not be saved (' + err + ')');
        else P.state.saves++;
        if (again) { again = false; S.sync(); }
      });
    };
    S.tick = () => { if (mounted && !busy && fingerprint() !== seen) S.sync(); };
    // Everything written so far is in IndexedDB.
    S.clean = () => mounted && !busy && fingerprint() === seen;
    setInterval(S.tick, 500);  // also while the game stands still
    return S;
  })();

  // --- feeds and downloads (fetch) ------------------------------------------------------------
  P.net = (function () {
    const N = {};
    const running = new Map();  // id -> AbortController
    N.start = (id, url, connectMs, readMs, totalMs, maxBytes) => {
      const abort = new AbortController();
      running.set(id, abort);
      let timedOut = false, finished = false, timer = 0;
      const done = (code, message) => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        clearTimeout(total);
        running.delete(id);
        Module.ccall('web_fetch_done', null, ['number', 'number', 'string'], [id, code, message || '']);
      };
      const stall = (ms) => {
        clearTimeout(timer);
        timer = setTimeout(() => { timedOut = true; abort.abort(); }, ms);
      };
      const total = setTimeout(() => { timedOut = true; abort.abort(); }, totalMs);
      stall(connectMs);
      fetch(url, { signal: abort.signal, redirect: 'follow', credentials: 'omit', cache: 'no-store' })
        .then(async (res) => {
          const length = res.headers.get('Content-Length');
          const expected = length !== null && /^[0-9]+$/.test(length) ? Number(length) : -1;
          if (!Module._web_fetch_headers(id, res.status, expected)) { abort.abort(); done(23); return; }
          stall(readMs);
          if (!res.body) {
            const buf = new Uint8Array(await res.arrayBuffer());
            if (!feed(buf, buf.length, expected)) { done(23); return; }
          } else {
            const reader = res.body.getReader();
            let received = 0;
            for (;;) {
              const piece = await reader.read();
              if (piece.done) break;
              received += piece.value.length;
              if (received > maxBytes || !feed(piece.value, received, expected)) {
                reader.cancel().catch(() => {});
                abort.abort();
                done(23);
                return;
              }
              stall(readMs);
            }
          }
          done(0);
        })
        .catch((err) => {
          if (timedOut) done(28, 'timed out');
          else if (!finished) done(7, 'the server could not be reached (' + (err && err.message ? err.message : err) + ')');
        });
      function feed(bytes, received, expected) {
        if (!bytes.length) return true;
        const p = _malloc(bytes.length);
        HEAPU8.set(bytes, p);
        const ok = Module._web_fetch_data(id, p, bytes.length, received, expected);
        _free(p);
        return ok;
      }
    };
    N.abort = (id) => {
      const a = running.get(id);
      running.delete(id);
      if (a) a.abort();
    };
    return N;
  })();

  // --- files for the person (a saved photo) ------------------------------------------------
  // Handed over as a download under the file's own name; the page's copy stays, so that
  // the next photo gets the next number.
  P.download = (path, type) => {
    let data;
    try { data = FS.readFile(path); } catch (err) { P.note('web: cannot read ' + path); return; }
    const url = URL.createObjectURL(new Blob([data], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = path.slice(path.lastIndexOf('/') + 1);
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // The browser has taken the file by then.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    P.state.downloads.push(a.download);
  };

  // --- the grown-up gate in front of links out ------------------------------------------------
  // A sum a reader of about ten does in their head, typed as a number: a child who taps
  // a store button gets a question, not a store.
  P.gate = (function () {
    const G = {};
    let box = null, url = '', address = '', want = 0;
    G.isOpen = () => !!box && !box.hidden;
    // `gameUrl` is what the game asked for, `to` the web address it stands for.
    G.ask = (gameUrl, to) => {
      box = document.getElementById('gate');
      if (!box) { P.note('web: no gate on this page; not opening ' + to); return; }
      if (G.isOpen()) return;  // one question at a time
      const a = 12 + Math.floor(Math.random() * 30), b = 11 + Math.floor(Math.random() * 30);
      want = a + b;
      url = gameUrl;
      address = to;
      box.querySelector('.question').textContent = a + ' + ' + b + ' = ?';
      const input = box.querySelector('input');
      input.value = '';
      box.hidden = false;
      P.state.gate = 'open';
      input.focus();
    };
    function close(result) {
      box.hidden = true;
      P.state.gate = result;
    }
    G.answer = () => {
      const input = box.querySelector('input');
      if (String(want) !== input.value.trim()) { close('refused'); Module.ccall('web_gate_result', null, ['string', 'number'], [url, 0]); return; }
      close('passed');
      // Opened from the grown-up's own click, so the browser allows the new tab.
      const w = window.open(address, '_blank', 'noopener,noreferrer');
      P.state.opened.push(address);
      Module.ccall('web_gate_result', null, ['string', 'number'], [url, 1]);
      if (w) w.opener = null;
    };
    G.cancel = () => { if (G.isOpen()) { close('cancelled'); Module.ccall('web_gate_result', null, ['string', 'number'], [url, 0]); } };
    G.install = () => {
      const b = document.getElementById('gate');
      if (!b) return;
      b.querySelector('form').addEventListener('submit', (e) => { e.preventDefault(); G.answer(); });
      b.querySelector('.cancel').addEventListener('click', (e) => { e.preventDefault(); G.cancel(); });
      b.addEventListener('keydown', (e) => { if (e.key === 'Escape') { e.preventDefault(); G.cancel(); } });
    };
    return G;
  })();

  // --- start-up ---------------------------------------------------------------------------------
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => P.storage.mount());
  Module.onRuntimeInitialized = () => {
    P.state.started = true;
    installInput();
    P.gate.install();
  };
  Module.onAbort = (what) => { showMessage('The game stopped: ' + what); };
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  return P;
})();
