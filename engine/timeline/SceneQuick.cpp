/*
 * Packs a parsed scene into a flat run of bytes and unpacks it again. write() leaves room for the
 * header, appends the node tree and then the timeline through Writer, and fills the header last,
 * because it holds a checksum of the body. read() compares the header with the JSON bytes it is
 * given and then runs Reader over the body with a cursor that only moves forward. Nothing in the
 * body names its fields, so Writer and Reader must handle the same fields in the same order, and a
 * change of layout needs a new kVersion.
 */
#include "engine/timeline/SceneQuick.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/Crc32.h"

namespace eng::SceneQuick {

// Writer shifts its numbers out low byte first on any machine, but Reader copies four bytes
// straight into a uint32_t, which gives the same number only where memory is little-endian.
static_assert(std::endian::native == std::endian::little, "numbers are copied as little-endian words");

namespace {

using L = SceneLimits;

constexpr uint8_t kMagic[4] = {'P', 'S', 'C', 'N'};
constexpr uint8_t kVersion = 1;
// Offsets: magic 0, version 4, three zero bytes from 5, JSON length 8, JSON CRC 12, body CRC 16;
// the body starts at 20.
constexpr size_t kHeader = 20;  // magic, version, JSON length, JSON CRC, body CRC

// Appends behind whatever the vector already holds, so room for the header has to be made first.
// It keeps a reference, so the vector must outlive it.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(unsigned v) { out_.push_back(uint8_t(v)); }
    void u32(uint32_t v) {
        // Low byte first: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int v) { u32(uint32_t(v)); }
    void f32(float v) {
        // The bit pattern itself is stored, so a float reads back exactly, with no rounding
        // through text.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void str(const std::string& s) {
        // The length goes first and there is no terminator, so an empty string takes four bytes.
        u32(uint32_t(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }

    void node(const NodeDesc& n) {
        u8(unsigned(n.type));
        str(n.name);
        f32(n.position.x);
        f32(n.position.y);
        // Four booleans share a byte: a visible node with an anchor and nothing else gives 1 | 4 =
        // 5. A fifth flag would also need Reader's limit of 15 raised.
        u8(unsigned(n.hasAnchor) | unsigned(n.hasSize) << 1 | unsigned(n.visible) << 2 | unsigned(n.touchEnabled) << 3);
        f32(n.anchor.x);
        f32(n.anchor.y);
        f32(n.size.width);
        f32(n.size.height);
        f32(n.scaleX);
        f32(n.scaleY);
        f32(n.rotation);
        i32(n.opacity);
        str(n.picture);
        str(n.particle);
        i32(n.z);
        u32(uint32_t(n.children.size()));
        // Depth first: each child is followed by its own subtree before its next sibling. The
        // count written above replaces any end mark.
        for (const NodeDesc& c : n.children) node(c);
    }

    void timeline(const TimelineData& t) {
        // The timeline's fileName is not stored; read() sets it from its argument.
        u8(t.valid);
        f32(t.fps);
        i32(t.duration);
        u32(uint32_t(t.animations.size()));
        for (const AnimationInfo& a : t.animations) {
            str(a.name);
            i32(a.startIndex);
            i32(a.endIndex);
        }
        u32(uint32_t(t.tracks.size()));
        for (const Track& tr : t.tracks) {
            str(tr.path);
            u8(unsigned(tr.property));
            u32(uint32_t(tr.keys.size()));
            for (const Keyframe& k : tr.keys) {
                i32(k.frame);
                u8(unsigned(k.ease));
                f32(k.x);
                f32(k.y);
                u8(k.flag);
                str(k.picture);
            }
        }
        u32(uint32_t(t.events.size()));
        for (const FrameEvent& e : t.events) {
            i32(e.frame);
            str(e.name);
        }
    }

private:
    std::vector<uint8_t>& out_;
};

// Reads the body, refusing whatever parseScene could not have made.
class Reader {
public:
    // Borrows the bytes, which must stay in place while reading. The strings it fills are copies.
    Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    const char* why = nullptr;

    bool node(NodeDesc& n, int depth) {
        // The root is depth 1. Checking before going deeper bounds the recursion and so the stack
        // it uses.
        if (depth > L::kMaxDepth) return fail("nodes nested too deep");
        if (++nodes_ > L::kMaxNodes) return fail("too many nodes");
        unsigned type, flags;
        uint32_t children;
        // Particle serves as the highest valid type, so a type added after it is refused until
        // this test changes.
        if (!u8(type) || type > unsigned(NodeDesc::Type::Particle)) return fail("bad node type");
        n.type = NodeDesc::Type(type);
        if (!str(n.name) || !coord(n.position.x) || !coord(n.position.y) || !u8(flags) || flags > 15) return fail("bad node");
        n.hasAnchor = flags & 1;
        n.hasSize = flags & 2;
        n.visible = flags & 4;
        n.touchEnabled = flags & 8;
        if (!coord(n.anchor.x) || !coord(n.anchor.y) || !coord(n.size.width) || !coord(n.size.height) ||
            n.size.width < 0.f || n.size.height < 0.f || !coord(n.scaleX) || !coord(n.scaleY) || !coord(n.rotation) ||
            !i32(n.opacity, 0, 255) || !str(n.picture) || !str(n.particle) || !i32(n.z, -1000000, 1000000) ||
            !u32(children))
            return fail("bad node");
        // nodes_ already counts this node and was checked above, so the subtraction cannot go
        // below zero.
        if (children > L::kMaxNodes - nodes_) return fail("too many nodes");
        // Tested before the resize, so a wild count cannot claim memory: with 620 bytes left, at
        // most 10 children can follow.
        if (!fits(children, kNodeBytes)) return fail("truncated");
        n.children.resize(children);
        for (NodeDesc& c : n.children)
            if (!node(c, depth + 1)) return false;
        return true;
    }

    bool timeline(TimelineData& t) {
        unsigned valid;
        uint32_t count;
        if (!u8(valid) || valid > 1 || !f32(t.fps) || !(t.fps > 0.f && t.fps <= L::kMaxFps) ||
            !i32(t.duration, 0, L::kMaxFrame))
            return fail("bad timeline");
        t.valid = valid;
        if (!u32(count) || count > L::kMaxAnimations) return fail("too many animations");
        if (!fits(count, 12)) return fail("truncated");
        t.animations.resize(count);
        // startIndex is read first and then serves as the lower bound of endIndex; equal values
        // make an animation of one frame.
        for (AnimationInfo& a : t.animations)
            if (!str(a.name) || a.name.empty() || !i32(a.startIndex, 0, L::kMaxFrame) ||
                !i32(a.endIndex, a.startIndex, L::kMaxFrame) || a.endIndex > t.duration)
                return fail("bad animation");
        if (!u32(count) || count > L::kMaxTracks) return fail("too many tracks");
        if (!fits(count, 9)) return fail("truncated");
        t.tracks.resize(count);
        // Summed over all tracks: the key limit holds for the whole timeline, not for each track.
        size_t keys = 0;
        for (Track& tr : t.tracks) {
            unsigned property;
            uint32_t n;
            if (!str(tr.path) || !u8(property) || property > unsigned(TrackProperty::Picture) || !u32(n) || n == 0)
                return fail("bad track");
            tr.property = TrackProperty(property);
            if ((keys += n) > L::kMaxKeys) return fail("too many keys");
            if (!fits(n, 18)) return fail("truncated");
            tr.keys.resize(n);
            bool stepping = tr.property == TrackProperty::Visible || tr.property == TrackProperty::Picture;
            // Starting at -1 lets the first key sit at frame 0. After a key at 10 the next must be
            // at 11 or later; Timeline divides by the distance between two keys, which therefore
            // must not be zero.
            int previous = -1;
            for (Keyframe& k : tr.keys) {
                unsigned ease, flag;
                if (!i32(k.frame, previous + 1, L::kMaxFrame) || !u8(ease) || ease > unsigned(Ease::Step) ||
                    (stepping && Ease(ease) != Ease::Step) || !coord(k.x) || !coord(k.y) || !u8(flag) || flag > 1 ||
                    !str(k.picture))
                    return fail("bad key");
                if (tr.property == TrackProperty::Opacity && !(k.x >= 0.f && k.x <= 255.f)) return fail("bad key");
                k.ease = Ease(ease);
                k.flag = flag;
                previous = k.frame;
            }
        }
        if (!u32(count) || count > L::kMaxEvents) return fail("too many events");
        if (!fits(count, 8)) return fail("truncated");
        t.events.resize(count);
        // Here the bound is the previous frame itself, so several events may share a frame.
        // Timeline's binary search needs only that frames never go down.
        int previous = 0;
        for (FrameEvent& e : t.events) {
            if (!i32(e.frame, previous, L::kMaxFrame) || !str(e.name)) return fail("bad event");
            previous = e.frame;
        }
        return true;
    }

    bool atEnd() const { return p_ == end_; }

private:
    // One byte each for type and flags, twelve for three empty strings, 36 for nine floats and
    // twelve for opacity, z and the child count: 2 + 12 + 36 + 12 = 62. A new node field changes
    // this sum.
    static constexpr size_t kNodeBytes = 62;  // the least one node takes
    // Whether `count` items of at least `bytes` each can follow, before room is made for them.
    bool fits(size_t count, size_t bytes) const { return count <= size_t(end_ - p_) / bytes; }
    bool fail(const char* reason) {
        // The first reason wins, so "truncated" from str() is not replaced by the caller's broader
        // "bad node".
        if (!why) why = reason;
        return false;
    }
    bool take(void* out, size_t n) {
        // Compares with the bytes left instead of forming p_ + n, which could point beyond the
        // buffer.
        if (size_t(end_ - p_) < n) return fail("truncated");
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    bool u8(unsigned& v) {
        uint8_t b;
        if (!take(&b, 1)) return false;
        v = b;
        return true;
    }
    bool u32(uint32_t& v) { return take(&v, 4); }
    bool i32(int& v, long long lo, long long hi) {
        uint32_t u;
        if (!u32(u)) return false;
        v = int(int32_t(u));
        // The value is stored even when it is out of range, so callers must stop on false.
        return v >= lo && v <= hi;
    }
    bool f32(float& v) {
        uint32_t u;
        if (!u32(u)) return false;
        std::memcpy(&v, &u, 4);
        return std::isfinite(v);
    }
    // A number the JSON reader clamps to the coordinate range.
    bool coord(float& v) { return f32(v) && std::fabs(v) <= L::kMaxCoordinate; }
    bool str(std::string& s) {
        uint32_t n;
        if (!u32(n)) return false;
        if (size_t(end_ - p_) < n) return fail("truncated");
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    size_t nodes_ = 0;
};

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

std::vector<uint8_t> write(const SceneData& scene, const uint8_t* json, size_t jsonSize) {
    std::vector<uint8_t> out(kHeader, 0);
    Writer w(out);
    w.node(scene.root);
    w.timeline(scene.timeline);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    // Taken only now that the body is complete; a byte changed after this would make read() answer
    // "damaged".
    uint32_t head[3] = {uint32_t(jsonSize), crc32Of(json, jsonSize), crc32Of(out.data() + kHeader, out.size() - kHeader)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) out[8 + 4 * i + b] = uint8_t(head[i] >> (8 * b));
    return out;
}

std::shared_ptr<const SceneData> read(const uint8_t* data, size_t size, const uint8_t* json, size_t jsonSize,
                                      const std::string& logicalName, std::string* why) {
    auto refuse = [why](const char* reason) -> std::shared_ptr<const SceneData> {
        if (why) *why = reason;
        return nullptr;
    };
    if (!data || size < kHeader || std::memcmp(data, kMagic, 4) != 0) return refuse("not a scene quick form");
    // The three bytes after the version stay zero in write(), so anything else there is refused
    // too.
    if (data[4] != kVersion || data[5] || data[6] || data[7]) return refuse("another version");
    // The length is compared first, so the JSON's checksum is worked out only when the lengths
    // agree.
    if (le32(data + 8) != jsonSize || le32(data + 12) != crc32Of(json, jsonSize))
        return refuse("not made from this scene file");
    if (le32(data + 16) != crc32Of(data + kHeader, size - kHeader)) return refuse("damaged");
    // Counts within the limits can still ask for more memory than there is. The half-filled scene
    // is then released and the caller gets null, as for any other refusal.
    try {
        auto scene = std::make_shared<SceneData>();
        Reader r(data + kHeader, size - kHeader);
        if (!r.node(scene->root, 1) || !r.timeline(scene->timeline)) return refuse(r.why ? r.why : "bad value");
        // Leftover bytes mean the body does not match this layout, even though every field read so
        // far was valid.
        if (!r.atEnd()) return refuse("bytes after the scene");
        scene->timeline.fileName = logicalName;
        return scene;
    } catch (const std::bad_alloc&) {
        return refuse("out of memory");
    }
}

}  // namespace eng::SceneQuick
