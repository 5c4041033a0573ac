// Screen capture: the running scene rendered into a PNG file.
#pragma once

#include <functional>
#include <string>

namespace eng {

using CaptureCallback = std::function<void(bool success, const std::string& fullPath)>;

// Renders the running scene at the frame size on the next frame (after everything the
// current frame changes), writes it as `fileName` in the writable directory and then calls
// completion(success, full path). The file is written in bands on several threads
// (engine/render/FramePng.h), and its pixels go to the texture cache in place of any older
// texture of that file: a sprite made from it afterwards shows the new picture, without
// reading it back while the file is as written. On failure (a name that would leave the
// writable directory, a file that cannot be written) the completion gets false and an
// empty path, still on the next frame.
void captureScreen(CaptureCallback completion, const std::string& fileName);

// Renders the running scene at the director's frame size and writes it to `path` at
// once (the runner's --shots). False when the file cannot be written.
bool renderFrameToPng(const std::string& path);

}  // namespace eng
