/*
 * Turns the JSON text of one scene file into a SceneData that owns all its content. parseScene has
 * jansson build the tree, then a single Parser walks the root node and its children, and after
 * them the timeline. Small readers convert single JSON values and accept a null pointer, so an
 * absent member and one of the wrong type take the same path. ParseArena supplies jansson's memory
 * during the parse, so whatever the result needs is copied out before parseScene returns. In
 * Parser, false means that a limit was passed and the whole file is rejected; an entry that is
 * merely unusable is skipped or defaulted and gives true.
 */
#include "engine/timeline/SceneData.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {
namespace {

using L = SceneLimits;

// While one lives on a thread, jansson's allocations on that thread come from it, and are
// dropped all at once with it. jansson allocates every value and every key on its own;
// freeing a parsed scene file one piece at a time cost as much as parsing it. Elsewhere
// (no arena, or another thread) jansson gets malloc and free as before.
class ParseArena {
public:
    ParseArena() : previous_(current()) {
        // jansson's allocator hooks are process-wide, so they are installed once and stay
        // installed; which memory they hand out is decided per call by current().
        static std::once_flag once;
        std::call_once(once, [] { json_set_alloc_funcs(&ParseArena::allocate, &ParseArena::release); });
        current() = this;
    }
    ~ParseArena() {
        current() = previous_;
        // The standard blocks stay with the thread for its next parse: a screen parses a
        // few files in a row, and memory touched once costs nothing the second time.
        auto& spare = spares();
        // Only blocks of the standard size can be reused, because take() assumes a spare holds
        // exactly kBlock bytes. Blocks not moved out here are freed with blocks_.
        for (Block& b : blocks_)
            if (b.size == kBlock && spare.size() < kSpareBlocks) spare.push_back(std::move(b.bytes));
    }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

private:
    // Thread-local, so a parse on one thread never draws from another thread's arena. The
    // reference lets the constructor and destructor swap the pointer in place.
    static ParseArena*& current() {
        thread_local ParseArena* arena = nullptr;
        return arena;
    }
    static void* allocate(size_t n) {
        ParseArena* a = current();
        return a ? a->take(n) : std::malloc(n);
    }
    static void release(void* p) {
        if (!p) return;
        ParseArena* a = current();
        // Memory that jansson got from malloc while no arena was current can still be released
        // during a parse, so ownership is checked before choosing between doing nothing and
        // free().
        if (a && a->owns(p)) return;  // goes with the arena
        std::free(p);
    }
    // Hands out the next bytes of the last block, opening a new block when they don't fit. Earlier
    // blocks are never revisited, which keeps an allocation down to a bounds check and an
    // addition.
    void* take(size_t n) {
        // Rounds up to a multiple of 16, so used_ stays one too and each piece starts at a 16-byte
        // step within its block: 20 becomes 32, and 32 stays 32.
        n = (n + 15) & ~size_t(15);
        // With used_ at 262000 of 262144 bytes, a request for 160 opens a new block and the last
        // 144 bytes stay unused.
        if (blocks_.empty() || used_ + n > blockSize(blocks_.size() - 1)) {
            // A request larger than kBlock gets a block of exactly its own size, which it fills;
            // the next request then starts another.
            size_t size = std::max(kBlock, n);
            auto& spare = spares();
            if (size == kBlock && !spare.empty()) {
                blocks_.push_back({std::move(spare.back()), size});
                spare.pop_back();
            } else {
                blocks_.push_back({std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]), size});
            }
            if (!blocks_.back().bytes) {
                // Removing the empty entry makes the former last block the last again, and used_
                // still belongs to it, so smaller requests can go on succeeding.
                blocks_.pop_back();
                return nullptr;  // jansson reports it as out of memory
            }
            used_ = 0;
        }
        void* p = blocks_.back().bytes.get() + used_;
        used_ += n;
        return p;
    }
    bool owns(const void* p) const {
        // Compared as integers, since ordering pointers into unrelated arrays has no defined
        // meaning.
        auto at = reinterpret_cast<uintptr_t>(p);
        for (const Block& b : blocks_) {
            auto from = reinterpret_cast<uintptr_t>(b.bytes.get());
            if (at >= from && at < from + b.size) return true;
        }
        return false;
    }
    size_t blockSize(size_t i) const { return blocks_[i].size; }

    static constexpr size_t kBlock = 256 * 1024;
    static constexpr size_t kSpareBlocks = 4;  // kept per thread between parses (1 MiB)
    static std::vector<std::unique_ptr<uint8_t[]>>& spares() {
        thread_local std::vector<std::unique_ptr<uint8_t[]>> blocks;
        return blocks;
    }
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size;
    };
    std::vector<Block> blocks_;
    // Bytes handed out from the last block only; reset whenever a block is added.
    size_t used_ = 0;
    ParseArena* previous_;
};

// The default comes back unclamped, while a number from the file is held within kMaxCoordinate:
// 2.5e9 becomes 1.0e7.
float number(const json_t* v, float def) {
    if (!json_is_number(v)) return def;
    double d = json_number_value(v);
    if (!std::isfinite(d)) return def;
    return static_cast<float>(std::clamp(d, -double(L::kMaxCoordinate), double(L::kMaxCoordinate)));
}

// Integers may be written as reals ("30.0"); anything else gives the default.
bool integer(const json_t* v, long long lo, long long hi, long long& out) {
    if (json_is_integer(v)) {
        // Out-of-range integers are pulled to the nearest bound, not refused: a frame of -5
        // becomes 0.
        out = std::clamp<long long>(json_integer_value(v), lo, hi);
        return true;
    }
    if (json_is_real(v)) {
        double d = json_real_value(v);
        if (!std::isfinite(d)) return false;
        // Clamping comes before rounding because llround has no usable result for a value beyond
        // long long. Halves round away from zero, so 29.5 gives 30.
        out = static_cast<long long>(std::llround(std::clamp(d, double(lo), double(hi))));
        return true;
    }
    return false;
}

int integerOr(const json_t* v, int lo, int hi, int def) {
    long long out;
    // out is unset when integer() fails, so it may be read only after true. The cast can't lose
    // anything, as both bounds are ints.
    return integer(v, lo, hi, out) ? static_cast<int>(out) : def;
}

bool vec2(const json_t* v, float& x, float& y) {
    if (!json_is_array(v) || json_array_size(v) < 2) return false;
    const json_t* a = json_array_get(v, 0);
    const json_t* b = json_array_get(v, 1);
    // Both parts are checked before either is written, so a failed call leaves x and y as they
    // were; node() relies on this to keep its defaults. Elements after the second are ignored.
    if (!json_is_number(a) || !json_is_number(b)) return false;
    x = number(a, 0.f);
    y = number(b, 0.f);
    return true;
}

// Scale: [sx, sy] or one number for both.
bool scale(const json_t* v, float& x, float& y) {
    if (json_is_number(v)) {
        x = y = number(v, 1.f);
        return true;
    }
    return vec2(v, x, y);
}

std::string string(const json_t* v, const std::string& def = "") {
    if (!json_is_string(v)) return def;
    return std::string(json_string_value(v), json_string_length(v));
}

bool boolean(const json_t* v, bool def) { return json_is_boolean(v) ? json_is_true(v) : def; }

// The counters run over the whole file, through the recursion and across tracks, so each file
// needs a fresh Parser.
class Parser {
public:
    bool node(const json_t* j, NodeDesc& out, int depth);
    bool timeline(const json_t* j, TimelineData& out);

private:
    bool track(const json_t* j, TimelineData& out);
    size_t nodes_ = 0, keys_ = 0;
};

bool Parser::node(const json_t* j, NodeDesc& out, int depth) {
    // The root comes in at depth 1, so depth 64 passes and 65 fails. A child that is not an object
    // is counted too, as it still takes up a NodeDesc.
    if (depth > L::kMaxDepth || ++nodes_ > L::kMaxNodes) return false;
    if (!json_is_object(j)) return true;  // a child that is not an object is a default node
    std::string type = string(json_object_get(j, "type"), "Node");
    out.type = type == "Sprite"     ? NodeDesc::Type::Sprite
               : type == "Widget"   ? NodeDesc::Type::Widget
               : type == "Particle" ? NodeDesc::Type::Particle
                                    : NodeDesc::Type::Node;
    out.name = string(json_object_get(j, "name"));
    vec2(json_object_get(j, "position"), out.position.x, out.position.y);
    out.hasAnchor = vec2(json_object_get(j, "anchor"), out.anchor.x, out.anchor.y);
    float w = 0.f, h = 0.f;
    out.hasSize = vec2(json_object_get(j, "size"), w, h);
    // Negative sides become 0 while hasSize stays true: [-5, 20] is an explicit size of 0 by 20.
    out.size = {std::max(w, 0.f), std::max(h, 0.f)};
    scale(json_object_get(j, "scale"), out.scaleX, out.scaleY);
    out.rotation = number(json_object_get(j, "rotation"), 0.f);
    // Clamped and then rounded, so 127.5 gives 128 and 300 gives 255; the node builder narrows
    // this value to uint8_t and needs it in range.
    out.opacity = static_cast<int>(std::lround(std::clamp(number(json_object_get(j, "opacity"), 255.f), 0.f, 255.f)));
    out.visible = boolean(json_object_get(j, "visible"), true);
    out.picture = string(json_object_get(j, "picture"));
    out.particle = string(json_object_get(j, "particle"));
    out.z = integerOr(json_object_get(j, "z"), -1000000, 1000000, 0);
    if (const json_t* widget = json_object_get(j, "widget"); json_is_object(widget))
        out.touchEnabled = boolean(json_object_get(widget, "touchEnabled"), false);
    const json_t* kids = json_object_get(j, "children");
    if (json_is_array(kids)) {
        size_t n = json_array_size(kids);
        // Checked before the resize, so an oversized array is refused before memory is taken for
        // its descriptions.
        if (n > L::kMaxNodes) return false;
        out.children.resize(n);
        for (size_t i = 0; i < n; ++i)
            if (!node(json_array_get(kids, i), out.children[i], depth + 1)) return false;
    }
    return true;
}

// Names must match exactly, including case. On false, p is untouched and the caller drops the
// track.
bool parseProperty(const std::string& s, TrackProperty& p) {
    static const struct { const char* name; TrackProperty prop; } kNames[] = {
        {"position", TrackProperty::Position}, {"scale", TrackProperty::Scale},
        {"rotation", TrackProperty::Rotation}, {"opacity", TrackProperty::Opacity},
        {"visible", TrackProperty::Visible},   {"picture", TrackProperty::Picture},
    };
    for (auto& n : kNames)
        if (s == n.name) { p = n.prop; return true; }
    return false;
}

Ease parseEase(const json_t* v) {
    std::string s = string(v, "linear");
    if (s == "in") return Ease::In;
    if (s == "out") return Ease::Out;
    if (s == "inout") return Ease::InOut;
    if (s == "step") return Ease::Step;
    // An absent or unknown ease is not an error; it moves linearly.
    return Ease::Linear;
}

// Reads the value of a key for the track's property; false when it has the wrong type.
bool keyValue(const json_t* v, TrackProperty p, Keyframe& k) {
    switch (p) {
    case TrackProperty::Position: return vec2(v, k.x, k.y);
    case TrackProperty::Scale: return scale(v, k.x, k.y);
    case TrackProperty::Rotation:
        // The type is tested here because number() would quietly turn a wrong one into its
        // default, whereas such a key has to be left out.
        if (!json_is_number(v)) return false;
        k.x = number(v, 0.f);
        return true;
    case TrackProperty::Opacity:
        if (!json_is_number(v)) return false;
        // Opacity keys keep their fraction, unlike a node's own opacity, which is rounded to an
        // integer.
        k.x = std::clamp(number(v, 255.f), 0.f, 255.f);
        return true;
    case TrackProperty::Visible:
        if (!json_is_boolean(v)) return false;
        k.flag = json_is_true(v);
        return true;
    case TrackProperty::Picture:
        if (!json_is_string(v)) return false;
        k.picture = string(v);
        return true;
    }
    return false;
}

bool Parser::track(const json_t* j, TimelineData& out) {
    if (!json_is_object(j)) return true;
    Track t;
    t.path = string(json_object_get(j, "node"));
    if (!parseProperty(string(json_object_get(j, "property")), t.property)) return true;
    const json_t* keys = json_object_get(j, "keys");
    if (!json_is_array(keys)) return true;
    size_t n = json_array_size(keys);
    // Testing n on its own first keeps the running sum from wrapping. Keys count here even if they
    // are skipped below: tracks of 300000 and 150000 keys together exceed 400000 and reject the
    // file.
    if (n > L::kMaxKeys || (keys_ += n) > L::kMaxKeys) return false;
    // A flag or a picture name has nothing between two values, so any ease the file gives for
    // these is ignored.
    bool stepping = t.property == TrackProperty::Visible || t.property == TrackProperty::Picture;
    for (size_t i = 0; i < n; ++i) {
        const json_t* kj = json_array_get(keys, i);
        if (!json_is_object(kj)) continue;
        Keyframe k;
        long long f;
        if (!integer(json_object_get(kj, "frame"), 0, L::kMaxFrame, f)) continue;
        k.frame = static_cast<int>(f);
        if (!keyValue(json_object_get(kj, "value"), t.property, k)) continue;
        k.ease = stepping ? Ease::Step : parseEase(json_object_get(kj, "ease"));
        t.keys.push_back(std::move(k));
    }
    // Keeps the promise that a track is never empty; timeline() calls keys.back() without
    // checking.
    if (t.keys.empty()) return true;
    // One key per frame; of two keys on one frame the later in the file counts.
    std::stable_sort(t.keys.begin(), t.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    // Keys at frames 10 (A), 0, 10 (B) sort to 0, A, B, and B then replaces A. This needs the
    // stable sort, which keeps A and B in file order.
    std::vector<Keyframe> unique;
    for (auto& k : t.keys) {
        if (!unique.empty() && unique.back().frame == k.frame) unique.back() = std::move(k);
        else unique.push_back(std::move(k));
    }
    t.keys = std::move(unique);
    if (out.tracks.size() >= L::kMaxTracks) return false;
    out.tracks.push_back(std::move(t));
    return true;
}

bool Parser::timeline(const json_t* j, TimelineData& out) {
    // Set before the type check, so a sound file without a timeline is valid too, with no tracks,
    // 60 fps and duration 0.
    out.valid = true;
    if (!json_is_object(j)) return true;
    float fps = number(json_object_get(j, "fps"), 60.f);
    // An unusable rate falls back to 60 instead of the nearest limit: 0, -30 and 1200 all give 60.
    out.fps = fps > 0.f && fps <= L::kMaxFps ? fps : 60.f;

    const json_t* anims = json_object_get(j, "animations");
    if (json_is_array(anims)) {
        if (json_array_size(anims) > L::kMaxAnimations) return false;
        for (size_t i = 0; i < json_array_size(anims); ++i) {
            const json_t* a = json_array_get(anims, i);
            if (!json_is_object(a)) continue;
            AnimationInfo info;
            info.name = string(json_object_get(a, "name"));
            if (info.name.empty()) continue;
            info.startIndex = integerOr(json_object_get(a, "start"), 0, L::kMaxFrame, 0);
            // The end never precedes the start: start 40 with end 10 gives 40 to 40, as does a
            // missing end.
            info.endIndex = std::max(info.startIndex,
                                     integerOr(json_object_get(a, "end"), 0, L::kMaxFrame, info.startIndex));
            out.animations.push_back(std::move(info));
        }
    }

    const json_t* tracks = json_object_get(j, "tracks");
    if (json_is_array(tracks)) {
        if (json_array_size(tracks) > L::kMaxTracks) return false;
        for (size_t i = 0; i < json_array_size(tracks); ++i)
            if (!track(json_array_get(tracks, i), out)) return false;
    }

    const json_t* events = json_object_get(j, "events");
    if (json_is_array(events)) {
        if (json_array_size(events) > L::kMaxEvents) return false;
        for (size_t i = 0; i < json_array_size(events); ++i) {
            const json_t* e = json_array_get(events, i);
            long long f;
            if (!json_is_object(e) || !integer(json_object_get(e, "frame"), 0, L::kMaxFrame, f)) continue;
            // An event without a name is kept, with an empty one; only a missing or unusable frame
            // drops it.
            out.events.push_back(FrameEvent{static_cast<int>(f), string(json_object_get(e, "name"))});
        }
        std::stable_sort(out.events.begin(), out.events.end(),
                         [](const FrameEvent& a, const FrameEvent& b) { return a.frame < b.frame; });
    }

    // The last frame: the stated length, stretched to cover every named animation; with no
    // length, the last frame anything in the file mentions.
    int last = 0;
    for (auto& a : out.animations) last = std::max(last, a.endIndex);
    long long length;
    if (integer(json_object_get(j, "length"), 0, L::kMaxFrame, length)) {
        // Length 100 with an animation ending at 120 gives 120, but a key at frame 150 does not
        // extend a stated length.
        out.duration = std::max(static_cast<int>(length), last);
    } else {
        // Keys are sorted, so the last one holds the track's highest frame.
        for (auto& t : out.tracks) last = std::max(last, t.keys.back().frame);
        for (auto& e : out.events) last = std::max(last, e.frame);
        out.duration = last;
    }
    return true;
}

}  // namespace

// When names repeat, the first in file order is found. The pointer refers into animations, so it
// lasts only while this object lives and that list is unchanged.
const AnimationInfo* TimelineData::findAnimation(const std::string& name) const {
    for (auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

std::shared_ptr<const SceneData> parseScene(const char* text, size_t size, const std::string& logicalName) {
    if (!text || size == 0 || size > SceneLimits::kMaxFileBytes) return nullptr;
    json_error_t err;
    ParseArena arena;  // the parsed values live (and die) in it: never json_decref them
    struct {
        json_t* j;
    } doc{json_loadb(text, size, 0, &err)};
    // Also catches a syntax error, for which jansson returns null.
    if (!json_is_object(doc.j)) return nullptr;
    const json_t* format = json_object_get(doc.j, "format");
    // A file without a format entry is accepted; one that is present must be exactly this string.
    if (format && (!json_is_string(format) || std::strcmp(json_string_value(format), "scene-file/1") != 0))
        return nullptr;
    const json_t* root = json_object_get(doc.j, "root");
    if (!json_is_object(root)) return nullptr;

    auto scene = std::make_shared<SceneData>();
    Parser p;
    if (!p.node(root, scene->root, 1)) return nullptr;
    // An absent timeline arrives as null, which timeline() takes as an empty one.
    if (!p.timeline(json_object_get(doc.j, "timeline"), scene->timeline)) return nullptr;
    scene->timeline.fileName = logicalName;
    return scene;
}

}  // namespace eng
