// The quick form of scene files (engine/timeline/SceneQuick.h): it gives back exactly what
// the JSON parser made, only for the JSON bytes it was made from, refuses anything damaged
// or impossible, and SceneFiles takes it in place of parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/timeline/SceneData.h"
#include "engine/timeline/SceneQuick.h"
#include "timeline_fixture_test.h"

using namespace eng;

namespace {

// The quick form is tied to the exact bytes of its JSON, so the tests turn the text into bytes
// once and give the same ones to write() and read().
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The tests below reach into this scene by position, so reordering it changes what they spoil:
// tracks[3] is the button's opacity, tracks[5] the picture track, children[1] the stars. The
// position keys (30 before 0) and the events (40 before 10) are out of order on purpose; the
// parser sorts them, which is why swapping two of them after parsing counts as damage further
// down.
const char* const kEveryField = R"({
  "format": "scene-file/1",
  "root": { "type": "Node", "name": "root", "size": [960, 640], "children": [
    { "type": "Sprite", "name": "logo", "picture": "home.png", "position": [480.25, -320], "anchor": [0.5, 0.5],
      "scale": [1.5, 0.5], "rotation": 30, "opacity": 128, "visible": false, "z": -3, "children": [
        { "type": "Widget", "name": "button", "size": [80, 40], "widget": { "touchEnabled": true } } ] },
    { "type": "Particle", "name": "stars", "particle": "particles/star.plist" },
    { "name": "\u00e9t\u00e9 \"quoted\"" } ] },
  "timeline": {
    "fps": 30, "length": 90,
    "animations": [ { "name": "intro", "start": 0, "end": 60 }, { "name": "loop", "start": 60, "end": 90 } ],
    "events": [ { "frame": 40, "name": "pong" }, { "frame": 10, "name": "ping" } ],
    "tracks": [
      { "node": "logo", "property": "position", "keys": [ { "frame": 30, "value": [100, 50], "ease": "inout" }, { "frame": 0, "value": [0, 0] } ] },
      { "node": "logo", "property": "scale", "keys": [ { "frame": 0, "value": 1 }, { "frame": 60, "value": [2, 3], "ease": "in" } ] },
      { "node": "logo", "property": "rotation", "keys": [ { "frame": 0, "value": 0 }, { "frame": 90, "value": 720, "ease": "out" } ] },
      { "node": "logo/button", "property": "opacity", "keys": [ { "frame": 5, "value": 0, "ease": "step" }, { "frame": 6, "value": 255 } ] },
      { "node": "", "property": "visible", "keys": [ { "frame": 0, "value": true }, { "frame": 45, "value": false } ] },
      { "node": "logo", "property": "picture", "keys": [ { "frame": 0, "value": "a.png" }, { "frame": 20, "value": "b.png" } ] } ] }
})";

// A failed parse is only noted here and the null is handed on, because ASSERT_ macros need a
// function returning void. Each caller therefore asserts on the result before using it.
std::shared_ptr<const SceneData> parsed(const std::string& json) {
    auto d = parseScene(json.data(), json.size(), "quick.csb");
    EXPECT_NE(d, nullptr) << json;
    return d;
}

TEST(SceneQuick, GivesBackWhatTheParserMade) {
    // The loop opens kMaxDepth - 1 nodes and "{}" is the last one inside, so the chain is exactly
    // kMaxDepth nodes long. With a limit of 3 it would be two named nodes around one empty one.
    std::string deep;
    for (int i = 0; i < SceneLimits::kMaxDepth - 1; ++i) deep += R"({"name": "n", "children": [)";
    deep += "{}";
    for (int i = 0; i < SceneLimits::kMaxDepth - 1; ++i) deep += "]}";
    const std::string cases[] = {
        kEveryField,
        R"({"root": {}})",                                 // nothing but defaults, no timeline
        R"({"root": {"name": "r"}, "timeline": {"fps": 0, "tracks": [{"node": "x", "property": "opacity",
            "keys": [{"frame": 3, "value": 999}]}]}})",     // values the parser clamps
        R"({"root": )" + deep + "}",                        // as deep as allowed
    };
    for (const std::string& json : cases) {
        SCOPED_TRACE(json.substr(0, 60));
        auto d = parsed(json);
        ASSERT_NE(d, nullptr);
        std::vector<uint8_t> text = bytesOf(json);
        // Written from the parsed scene, so the clamped case holds values already brought into
        // range. The reader refuses an fps of 0 or an opacity of 256, so this also shows that what
        // the clamping leaves is accepted.
        std::vector<uint8_t> quick = SceneQuick::write(*d, text.data(), text.size());
        std::string why;
        auto back = SceneQuick::read(quick.data(), quick.size(), text.data(), text.size(), "quick.csb", &why);
        ASSERT_NE(back, nullptr) << why;
        EXPECT_TRUE(*back == *d);
        EXPECT_EQ(back->timeline.fileName, "quick.csb");
    }
}

TEST(SceneQuick, IsRefusedForOtherJsonBytesAndWhenDamagedOrCutShort) {
    std::vector<uint8_t> json = bytesOf(kEveryField);
    auto d = parsed(kEveryField);
    ASSERT_NE(d, nullptr);
    const std::vector<uint8_t> quick = SceneQuick::write(*d, json.data(), json.size());
    std::string why;

    std::vector<uint8_t> edited = json;
    // Flipping one bit keeps the length the same, so only a comparison that depends on the content
    // can notice it.
    edited[edited.size() / 2] ^= 1;  // the scene file changed after the bake
    EXPECT_EQ(SceneQuick::read(quick.data(), quick.size(), edited.data(), edited.size(), "", &why), nullptr);
    EXPECT_EQ(why, "not made from this scene file");
    std::vector<uint8_t> longer = json;
    // A trailing newline means nothing to JSON, yet the quick form must still be refused: what
    // counts is the bytes, not the meaning.
    longer.push_back('\n');
    EXPECT_EQ(SceneQuick::read(quick.data(), quick.size(), longer.data(), longer.size(), ""), nullptr);

    // One place near the start, one in the middle and the very last byte. Each round spoils a
    // fresh copy, so a single changed byte has to be enough.
    for (size_t at : {size_t(20), quick.size() / 2, quick.size() - 1}) {
        std::vector<uint8_t> bad = quick;
        bad[at] ^= 0x40;
        EXPECT_EQ(SceneQuick::read(bad.data(), bad.size(), json.data(), json.size(), "", &why), nullptr) << at;
        EXPECT_EQ(why, "damaged") << at;
    }
    std::vector<uint8_t> other = quick;
    // Byte 4 takes part in the version, and the answer must name the version rather than damage
    // although no checksum was redone. This works only while the current format does not hold 2 in
    // that byte; otherwise the assignment changes nothing and the read succeeds.
    other[4] = 2;
    EXPECT_EQ(SceneQuick::read(other.data(), other.size(), json.data(), json.size(), "", &why), nullptr);
    EXPECT_EQ(why, "another version");
    EXPECT_EQ(SceneQuick::read(json.data(), json.size(), json.data(), json.size(), "", &why), nullptr);
    EXPECT_EQ(why, "not a scene quick form");
    // Every proper prefix is tried, from no bytes at all to one byte short of the whole.
    for (size_t n = 0; n < quick.size(); ++n)
        EXPECT_EQ(SceneQuick::read(quick.data(), n, json.data(), json.size(), ""), nullptr) << n << " bytes";
}

// A quick form with right checksums but what no parse can give: the reader holds the
// invariants the timeline code relies on, whoever wrote the file.
TEST(SceneQuick, RefusesWhatTheParserNeverMakes) {
    auto base = parsed(kEveryField);
    ASSERT_NE(base, nullptr);
    struct Case {
        const char* what;
        void (*spoil)(SceneData&);
    };
    // Each entry breaks one rule, mostly by the smallest step: the "loop" animation ends at 90,
    // the length of the timeline, and is moved to 91; the button's opacity key goes from 255 to
    // 256.
    const Case cases[] = {
        {"keys out of order", [](SceneData& s) { std::swap(s.timeline.tracks[0].keys[0], s.timeline.tracks[0].keys[1]); }},
        {"two keys on one frame", [](SceneData& s) { s.timeline.tracks[0].keys[1].frame = s.timeline.tracks[0].keys[0].frame; }},
        {"a track without keys", [](SceneData& s) { s.timeline.tracks[1].keys.clear(); }},
        {"a picture track that eases", [](SceneData& s) { s.timeline.tracks[5].keys[0].ease = Ease::Linear; }},
        {"events out of order", [](SceneData& s) { std::swap(s.timeline.events[0], s.timeline.events[1]); }},
        {"an animation past the end", [](SceneData& s) { s.timeline.animations[1].endIndex = s.timeline.duration + 1; }},
        {"opacity over 255", [](SceneData& s) { s.root.children[0].opacity = 256; }},
        {"a key's opacity over 255", [](SceneData& s) { s.timeline.tracks[3].keys[1].x = 256.f; }},
        {"a coordinate that is not a number", [](SceneData& s) { s.root.position.x = std::nanf(""); }},
        {"a coordinate beyond the limit", [](SceneData& s) { s.root.children[1].rotation = 2 * SceneLimits::kMaxCoordinate; }},
        {"a negative size", [](SceneData& s) { s.root.size.width = -1.f; }},
        {"no frames per second", [](SceneData& s) { s.timeline.fps = 0.f; }},
        {"a node type that does not exist", [](SceneData& s) { s.root.type = NodeDesc::Type(7); }},
        {"nodes nested too deep", [](SceneData& s) {
             // The root is already one level, so kMaxDepth nodes added below it make a chain one
             // longer than allowed. Moving n down is sound because each emplace_back grows only
             // the list of the node n points to, never the list that holds that node.
             NodeDesc* n = &s.root;
             for (int i = 0; i < SceneLimits::kMaxDepth; ++i) n = &n->children.emplace_back();
         }},
    };
    std::vector<uint8_t> json = bytesOf(kEveryField);
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one spoiled value cannot be the reason another case
        // is refused.
        SceneData s = *base;
        c.spoil(s);
        // write() takes the spoiled scene without complaint and gives it matching checksums for
        // the right JSON, so the refusal can only come from the reader's checks on the values.
        std::vector<uint8_t> quick = SceneQuick::write(s, json.data(), json.size());
        std::string why;
        EXPECT_EQ(SceneQuick::read(quick.data(), quick.size(), json.data(), json.size(), "", &why), nullptr) << c.what;
        // The wording is left open, but there must be a reason; the string is new in each round,
        // so an earlier one cannot stand in for it.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

using SceneQuickFiles = SceneFileTest;

TEST_F(SceneQuickFiles, TheQuickFormBesideAFileIsTakenForItsBytesAndTheJsonOtherwise) {
    const std::string json = R"({"root": {"name": "fromJson"}})";
    write("a.csb", json);
    write("b.csb", json);
    // Quick forms that say something else than their JSON, so that it shows which was read:
    // one made from these bytes, one made from others.
    SceneData other;
    other.root.name = "fromQuick";
    // No parser fills in this scene, so the flag is set by hand.
    other.timeline.valid = true;
    // The stale bytes are the same JSON with one space added, so b's quick form differs from a's
    // only in what it claims to be made from.
    std::vector<uint8_t> bytes = bytesOf(json), stale = bytesOf(json + " ");
    std::vector<uint8_t> quick = SceneQuick::write(other, bytes.data(), bytes.size());
    std::vector<uint8_t> old = SceneQuick::write(other, stale.data(), stale.size());
    // The name must be that of the JSON file plus the suffix, here a.csb.json.quick, in the same
    // folder, or the loader would not find it. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before anything is loaded.
    std::ofstream(dir_ / ("a.csb.json" + std::string(SceneQuick::suffix())), std::ios::binary)
        .write(reinterpret_cast<const char*>(quick.data()), std::streamsize(quick.size()));
    std::ofstream(dir_ / ("b.csb.json" + std::string(SceneQuick::suffix())), std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));

    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it is taken off again before the ASSERT
    // below, which may leave the test early.
    Log::setSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(SceneFiles::loadNode("a.csb")->getName(), "fromQuick");
    // The scene written to the quick form never had a file name set, so this one comes from the
    // name asked for.
    EXPECT_EQ(SceneFiles::data("a.csb")->timeline.fileName, "a.csb");
    // Taking the quick form is the normal case and logs nothing; only the fallback for b.csb adds
    // a line, which is why exactly one is expected at the end.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(SceneFiles::loadNode("b.csb")->getName(), "fromJson");
    Log::setSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "scene file b.csb: b.csb.json.quick is unusable (not made from this scene file); parsing the JSON");
    EXPECT_TRUE(MissingAssets::entries().empty()) << "the scene is there: nothing is missing";
}

}  // namespace
