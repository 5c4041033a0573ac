// SceneData: the parsed, immutable content of one scene file (docs/scene-format.md): a
// description of the node tree and the timeline. SceneFiles turns it into nodes and
// timelines; it is shared by every timeline made from the same file.
//
// parseScene never fails on any byte sequence: text that is not a scene file gives null,
// values of the wrong type fall back to their defaults, and key frames or tracks that
// cannot be understood are left out.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

// Limits on what one file may hold; a file beyond them is rejected as a whole.
struct SceneLimits {
    static constexpr size_t kMaxFileBytes = 8u << 20;
    static constexpr int kMaxDepth = 64;          // nesting of nodes, root = depth 1
    static constexpr size_t kMaxNodes = 20000;
    static constexpr size_t kMaxTracks = 20000;
    static constexpr size_t kMaxKeys = 400000;     // over all tracks
    static constexpr size_t kMaxAnimations = 4096;
    static constexpr size_t kMaxEvents = 4096;
    static constexpr int kMaxFrame = 1000000;
    static constexpr float kMaxCoordinate = 1.0e7f;  // |numbers| are clamped to this
    static constexpr float kMaxFps = 1000.f;
};

struct NodeDesc {
    enum class Type { Node, Sprite, Widget, Particle };
    Type type = Type::Node;
    std::string name;
    Vec2 position;
    bool hasAnchor = false;
    Vec2 anchor;
    bool hasSize = false;
    Size size;
    float scaleX = 1.f, scaleY = 1.f;
    float rotation = 0.f;   // degrees, clockwise
    int opacity = 255;      // 0..255
    bool visible = true;
    std::string picture;    // empty = none
    std::string particle;   // a Particle node's description file
    int z = 0;
    bool touchEnabled = false;
    std::vector<NodeDesc> children;

    bool operator==(const NodeDesc&) const = default;
};

enum class TrackProperty { Position, Scale, Rotation, Opacity, Visible, Picture };

// How a value moves from a key to the next one.
enum class Ease { Linear, In, Out, InOut, Step };

struct Keyframe {
    int frame = 0;
    Ease ease = Ease::Linear;
    float x = 0.f, y = 0.f;  // position, scale; x alone for rotation and opacity
    bool flag = true;        // visible
    std::string picture;     // picture

    bool operator==(const Keyframe&) const = default;
};

struct Track {
    std::string path;  // "" = the node the timeline runs on; else names joined by '/'
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // sorted by frame, one key per frame, never empty

    bool operator==(const Track&) const = default;
};

struct AnimationInfo {
    std::string name;  // empty when no such animation
    int startIndex = 0;
    int endIndex = 0;

    bool operator==(const AnimationInfo&) const = default;
};

struct FrameEvent {
    int frame = 0;
    std::string name;

    bool operator==(const FrameEvent&) const = default;
};

struct TimelineData {
    std::string fileName;  // the logical name it was loaded by, for records
    bool valid = false;    // false for the empty timeline of a missing or broken file
    float fps = 60.f;
    int duration = 0;  // the last frame; frames are numbered 0 … duration
    std::vector<AnimationInfo> animations;
    std::vector<Track> tracks;
    std::vector<FrameEvent> events;  // sorted by frame

    const AnimationInfo* findAnimation(const std::string& name) const;
    bool operator==(const TimelineData&) const = default;
};

struct SceneData {
    NodeDesc root;
    TimelineData timeline;

    bool operator==(const SceneData&) const = default;
};

// Parses the text of a scene file; null when it is not one or is beyond the limits.
std::shared_ptr<const SceneData> parseScene(const char* text, size_t size,
                                            const std::string& logicalName = "");

}  // namespace eng
