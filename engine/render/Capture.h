// Screen capture: the running scene rendered into a PNG file.
#pragma once

#include <functional>
#include <string>

namespace eng {

using CaptureCallback = std::function<void(bool success, const std::string& fullPath)>;

// Renders the running scene at the frame size on the next frame (after everything the
// current frame changes), writes it as `fileName` in the writable directory and then calls
// completion(success, full path). A cached texture of that file is dropped, so a sprite
// made from it afterwards shows the new picture. On failure (a name that would leave the
// writable directory, a file that cannot be written) the completion gets false and an
// empty path, still on the next frame.
void captureScreen(CaptureCallback completion, const std::string& fileName);

// Renders the running scene at the director's frame size and writes it to `path` at
// once (the runner's --shots). False when the file cannot be written.
bool renderFrameToPng(const std::string& path);

}  // namespace eng
