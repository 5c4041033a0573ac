// The web front-end: the game in a browser page (built with emcc; `make web`).
//
// The engine's software renderer draws each frame and the page shows it on its canvas
// (one putImageData per frame, at the browser's animation frame). The engine's frames
// keep their fixed interval: each animation frame runs as many 1/30 s steps as have
// passed on the page's clock (FrameClock), and a frame is shown only when one ran.
//
//   pointer events on the canvas   touches, through the letterbox (PageInput)
//   Escape, Backspace              the back key
//   the page hidden / shown        onEnterBackground / onEnterForeground; sound pauses
//   sound                          WebAudio (WebAudioBackend), unlocked by the first touch
//   the settings store             SQLite on IndexedDB (emscripten's IDBFS at /save)
//   feeds and downloads            fetch() (WebTransfer.cpp); offline unless the page
//                                  names a feed server (index.html)
//   links out                      the page's grown-up gate, then a new tab
//   a saved photo                  a download of the file (offerDownload)
//
// The event log (the headless runner's lines: scenes, sounds, bridge messages, engine log
// lines) goes to the browser's console, one console.log per line. The page's own notes
// start with "web:" and are not event-log lines.
//
// With `?test` in the address the page does not run by itself: a driver steps it
// (Module._web_step, see page.js) and feeds it real pointer events, so a script played
// in the page gives the same log and frames as the headless runner at the same times.
#pragma once

#include <string>

namespace eng {

class Application;

// Sets the page up, launches the game and hands the loop to the browser. Returns at
// once (the runtime lives on); 1 when the game did not launch.
int runWebPage(Application& app);

// The page's memory is no folder anyone can open: a file the game writes for the person
// (a photo) is handed over as a download, under its own name. `path` is in the page's
// file system; `type` its media type.
void offerDownload(const std::string& path, const std::string& type);

}  // namespace eng
