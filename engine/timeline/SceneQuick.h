// SceneQuick: the pack's quick form of a scene file, baked beside it
// ("main/MainScene.csb.json.quick", docs/scene-quick.md).
//
// Parsing the JSON of a screen's scene files was the largest part of making the screen
// (tens of thousands of values, each allocated and hashed by the JSON reader). The quick
// form holds what parseScene makes of the file, in a flat binary layout that reads back at
// the speed of a copy, and names the exact JSON bytes it was made from (length and CRC-32):
// SceneFiles takes it only for those bytes, and parses the JSON otherwise.
//
// read() accepts any byte sequence: anything that is not a quick form of these JSON bytes,
// is damaged (the body's CRC-32), breaks SceneLimits or the invariants parseScene keeps
// (keys sorted by frame and one per frame, events sorted, values in range) is refused
// with a reason, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/timeline/SceneData.h"

namespace eng::SceneQuick {

// The suffix of the file beside a scene file ("x.csb.json" -> "x.csb.json.quick").
inline const char* suffix() { return ".quick"; }

// The quick form of `scene`, which parseScene made of `json`.
std::vector<uint8_t> write(const SceneData& scene, const uint8_t* json, size_t jsonSize);

// The scene data a quick form holds; null (with the reason) when it is not a quick form
// made from `json`, or is damaged or beyond the limits. The timeline's fileName is
// `logicalName`, as parseScene gives it.
std::shared_ptr<const SceneData> read(const uint8_t* data, size_t size, const uint8_t* json, size_t jsonSize,
                                      const std::string& logicalName, std::string* why = nullptr);

}  // namespace eng::SceneQuick
