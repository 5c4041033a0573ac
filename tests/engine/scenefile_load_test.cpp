/*
 * Checks how JSON scene files turn into node trees and timelines, and what the game gets when a
 * file is absent, damaged or too large. Most tests write a file under a logical name, load it
 * through SceneFiles and then look at the nodes, the log and the record of missing assets; the
 * last ones hand text straight to parseScene to see the parsed tracks. A file refused as a whole
 * gives an empty node and an empty timeline, not null, while a bad value inside an accepted file
 * is replaced, limited or left out. Parsed files are cached by name, so a rewritten file shows
 * only after a purge.
 */
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/timeline/SceneData.h"
#include "engine/timeline/Timeline.h"
#include "timeline_fixture_test.h"

using namespace eng;

namespace {

using SceneFilesTest = SceneFileTest;

// Gives a chain of nodes with one child each, closed by an empty node, so the tree has depth + 1
// levels: nested(2) is a root, its child and the empty grandchild.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return R"({"root": )" + s + "}";
}

// Counts the node itself as 1 and then follows first children only, which is enough for the
// unbranched trees made by nested().
int depthOf(Node* n) {
    int d = 1;
    while (!n->getChildren().empty()) {
        n = n->getChildren()[0];
        ++d;
    }
    return d;
}

}  // namespace

TEST_F(SceneFilesTest, TheFileOfALogicalNameIsItWithJsonAppended) {
    // The logical name keeps its own extension; ".json" is added behind it, not put in its place.
    EXPECT_EQ(SceneFiles::fileFor("main/MainScene.csb"), "main/MainScene.csb.json");
    EXPECT_EQ(SceneFiles::fileFor("splashLandWick.csb"), "splashLandWick.csb.json");
}

TEST_F(SceneFilesTest, BuildsTheNodeTreeWithEveryProperty) {
    // The children differ on purpose: one sets nearly every property, two are widgets with and
    // without a picture, one has only a z, and the last has nothing but a name and so shows the
    // defaults.
    write("main/MainScene.csb", R"({
      "format": "scene-file/1",
      "root": { "type": "Node", "name": "root", "size": [960, 640], "children": [
        { "type": "Sprite", "name": "tree", "picture": "tree.png", "position": [100.5, 200],
          "anchor": [0, 1], "size": [50, 80], "scale": [2, 0.5], "rotation": 30,
          "opacity": 128, "visible": false, "z": 3 },
        { "type": "Widget", "name": "playBtn", "position": [480, 100], "size": [120, 60],
          "scale": 1.5, "widget": { "touchEnabled": true },
          "children": [ { "name": "glow" } ] },
        { "type": "Widget", "name": "house", "picture": "house.png", "size": [40, 20] },
        { "name": "back", "z": -2 },
        { "name": "plain" } ] } })");
    Node* root = SceneFiles::loadNode("main/MainScene.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), Size(960, 640));
    // The file gives no anchor for the root, so this is the default of a plain node, unlike the
    // widget's centred one below.
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));

    auto* tree = dynamic_cast<Sprite*>(root->findChild("tree"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getFileName(), "tree.png");
    EXPECT_EQ(tree->getPosition(), Vec2(100.5f, 200));
    EXPECT_EQ(tree->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(tree->getContentSize(), Size(50, 80));
    // A pair sets the two axes separately; the button below gives a single number, which applies
    // to both.
    EXPECT_EQ(tree->getScaleX(), 2.f);
    EXPECT_EQ(tree->getScaleY(), 0.5f);
    EXPECT_EQ(tree->getRotation(), 30.f);
    EXPECT_EQ(tree->getOpacity(), 128);
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(tree->getLocalZOrder(), 3);

    auto* btn = dynamic_cast<Widget*>(root->findChild("playBtn"));
    ASSERT_NE(btn, nullptr);
    EXPECT_TRUE(btn->isTouchEnabled());
    EXPECT_EQ(btn->getAnchorPoint(), Vec2(0.5f, 0.5f));  // touch areas are centred
    EXPECT_EQ(btn->getScaleX(), 1.5f);
    EXPECT_EQ(btn->getScaleY(), 1.5f);
    // Its box in the parent's space is what the game tests touches against.
    EXPECT_EQ(btn->getBoundingBox(), Rect(390, 55, 180, 90));
    ASSERT_NE(btn->findChild("glow"), nullptr);

    // Children are in draw order: by z, then as they came in the file.
    std::vector<std::string> order;
    for (Node* c : root->getChildren()) order.push_back(c->getName());
    // The tree is first in the file but has z 3, so it comes last, and "back" with -2 moves to the
    // front. The other three share z 0 and keep the order of the file.
    EXPECT_EQ(order, (std::vector<std::string>{"back", "playBtn", "house", "plain", "tree"}));

    // A widget's picture is its look, centred on it; touches stay off unless asked for.
    auto* house = dynamic_cast<Widget*>(root->findChild("house"));
    ASSERT_NE(house, nullptr);
    EXPECT_FALSE(house->isTouchEnabled());
    // The picture becomes a sprite added as a child, so a widget with a picture has one child more
    // than its file lists.
    ASSERT_EQ(house->getChildrenCount(), 1u);
    auto* look = dynamic_cast<Sprite*>(house->getChildren()[0]);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->getFileName(), "house.png");
    // The position is in the widget's own space, where the middle of 40 by 20 is (20, 10).
    EXPECT_EQ(look->getPosition(), Vec2(20, 10));

    Node* plain = root->findChild("plain");
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(plain->getContentSize(), Size(0, 0));
    EXPECT_EQ(plain->getOpacity(), 255);
    EXPECT_TRUE(plain->isVisible());
    // Only the pictures, which this folder does not have, are missing.
    for (const auto& e : MissingAssets::entries())
        EXPECT_TRUE(e.kind == "file" && (e.name == "tree.png" || e.name == "house.png")) << e.name;
}

TEST_F(SceneFilesTest, FoundThroughTheSearchPaths) {
    // The file goes below "scenes", one of the two search paths added next, while the name that is
    // loaded does not mention that folder.
    std::filesystem::create_directories(dir_ / "scenes" / "book-3");
    std::ofstream(dir_ / "scenes" / "book-3" / "scene2.csb.json")
        << R"({"root": {"name": "card"}, "timeline": {"length": 12}})";
    // This path comes first and does not have the file. The lookup must pass on to the next one
    // without recording a miss, which the last check confirms.
    FileUtils::get().addSearchPath("misc");
    FileUtils::get().addSearchPath("scenes");
    EXPECT_EQ(SceneFiles::loadNode("book-3/scene2.csb")->getName(), "card");
    EXPECT_EQ(SceneFiles::loadTimeline("book-3/scene2.csb")->getDuration(), 12);
    EXPECT_TRUE(MissingAssets::entries().empty());
}

TEST_F(SceneFilesTest, EachFileIsParsedOnceAndEveryLoadIsANewTree) {
    write("a.csb", R"({"root": {"name": "first", "children": [{"name": "kid"}]}})");
    Node* one = SceneFiles::loadNode("a.csb");
    // The file on disk changes after the first load, so the name found by the next load tells
    // whether it was read again.
    write("a.csb", R"({"root": {"name": "second"}})");
    Node* two = SceneFiles::loadNode("a.csb");
    EXPECT_NE(one, two);
    EXPECT_EQ(two->getName(), "first");
    // What the loads share is the parsed data, not nodes: the children are built anew as well, so
    // changing one tree leaves the other alone.
    EXPECT_NE(one->findChild("kid"), two->findChild("kid"));
    // Without the purge the next load would still give "first".
    SceneFiles::purgeCache();
    EXPECT_EQ(SceneFiles::loadNode("a.csb")->getName(), "second");
}

TEST_F(SceneFilesTest, MissingFileIsRecordedOnEveryLoadAndGivesEmptyResults) {
    Log::clear();
    Node* n = SceneFiles::loadNode("nowhere/Scene.csb");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getChildrenCount(), 0u);
    EXPECT_TRUE(recorded("file", "nowhere/Scene.csb"));
    // Emptied between the two loads, so that the record found after loadTimeline can only come
    // from that call. The log is not emptied, which is how the test sees that the message came
    // once for both.
    MissingAssets::clear();
    Timeline* t = SceneFiles::loadTimeline("nowhere/Scene.csb");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(recorded("file", "nowhere/Scene.csb"));
    EXPECT_EQ(Log::lines(), std::vector<std::string>{"scene file nowhere/Scene.csb: not in the asset pack"})
        << "said once in the log";
    EXPECT_EQ(t->getDuration(), 0);
    // The empty timeline runs and answers like any other.
    stage()->addChild(n);
    // The timeline runs as an action of the empty node, which is first put on the stage as a
    // loaded scene would be.
    n->runAction(t);
    t->gotoFrameAndPause(0);
    t->gotoFrameAndPlay(0, 40, false);
    EXPECT_EQ(recordsOfKind("frame"), 0u);  // the file record says it all
    // Asking for a named animation is recorded even on an empty timeline, unlike the jumps to
    // frames above, which add no record.
    t->play("timeLineSN", false);
    EXPECT_TRUE(recorded("animation", "timeLineSN"));
    frames(3);
    EXPECT_FALSE(t->isPlaying());
}

TEST_F(SceneFilesTest, BrokenFilesNeverCrashAndAreRecorded) {
    // Each label is also used as the file's name, so labels must differ or the cache would answer
    // with an earlier case. The two texts with zero bytes are given with their lengths, since a
    // plain C string would end at the zero. The 100000 nested brackets would exhaust the stack of
    // a parser that recurses without a limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"spaces", "   \n"},
        {"truncated", R"({"root": {"name": "a", "children": [)"},
        {"null", "null"},
        {"array", R"([{"root": {}}])"},
        {"number", "42"},
        {"string", R"("root")"},
        {"no root", R"({"format": "scene-file/1"})"},
        {"root not object", R"({"root": [1, 2]})"},
        {"other format", R"({"format": "other/2", "root": {}})"},
        {"format not string", R"({"format": 1, "root": {}})"},
        {"trailing text", R"({"root": {}} and more)"},
        {"binary", std::string("\x00\xff\xfe{\"root\"\x01", 9)},
        {"nul in string", std::string("{\"root\": {\"name\": \"a\0b\"}}", 25)},
        {"bad utf8", "{\"root\": {\"name\": \"\xc3\x28\"}}"},
        {"deep json", std::string(100000, '[') + std::string(100000, ']')},
        {"too deep nodes", nested(SceneLimits::kMaxDepth)},
        {"huge number of tracks", [] {
             std::string s = R"({"root": {}, "timeline": {"tracks": [)";
             // Counting up to and including the limit makes one track too many, each of them
             // valid, so their number is the only reason to refuse the file.
             for (size_t i = 0; i <= SceneLimits::kMaxTracks; ++i)
                 s += R"({"node": "", "property": "rotation", "keys": [{"frame": 0, "value": 1}]},)";
             // The comma after the last track becomes the bracket that closes the list, which
             // keeps the JSON valid.
             s.back() = ']';
             return s + "}}";
         }()},
    };
    for (const auto& [label, text] : cases) {
        // Adds the label to any failure inside the loop; otherwise the many cases would report the
        // same line with no way to tell them apart.
        SCOPED_TRACE(label);
        std::string name = "broken/" + label + ".csb";
        write(name, text);
        Log::clear();
        Node* n = SceneFiles::loadNode(name);
        // The log was emptied just before the load, so exactly one message belongs to this file.
        // The text looked for below also tells a damaged file from an absent one, whose message is
        // "not in the asset pack".
        ASSERT_EQ(Log::lines().size(), 1u);
        EXPECT_EQ(Log::lines()[0].rfind("scene file " + name + ": ", 0), 0u) << Log::lines()[0];
        EXPECT_NE(Log::lines()[0].find("not a scene file"), std::string::npos) << Log::lines()[0];
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getChildrenCount(), 0u);
        // Asks for the same refused file again, this time for its timeline, which must be an empty
        // one and not null.
        Timeline* t = SceneFiles::loadTimeline(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getDuration(), 0);
        EXPECT_TRUE(recorded("file", name));
    }
}

TEST_F(SceneFilesTest, TheLimitsAreWhereTheyAreDocumented) {
    // With its empty innermost node this tree has exactly kMaxDepth levels and must load whole;
    // one level more is the refused case among the broken files.
    write("deep.csb", nested(SceneLimits::kMaxDepth - 1));
    EXPECT_EQ(depthOf(SceneFiles::loadNode("deep.csb")), SceneLimits::kMaxDepth);
    EXPECT_FALSE(recorded("file", "deep.csb"));

    std::string many = R"({"root": {"children": [)";
    for (size_t i = 0; i < SceneLimits::kMaxNodes; ++i) many += "{},";
    // As with the tracks, the last comma turns into the closing bracket.
    many.back() = ']';
    write("many.csb", many + "}}");  // the root and kMaxNodes children: one too many
    // A file over the limit is refused entirely: the result has no children at all, not the first
    // kMaxNodes of them.
    EXPECT_EQ(SceneFiles::loadNode("many.csb")->getChildrenCount(), 0u);
    EXPECT_TRUE(recorded("file", "many.csb"));

    std::string big = R"({"root": {"name": "x"}})";
    // Trailing spaces are valid JSON, so the text is correct and only its size goes over the
    // limit, by the length of the first part.
    big += std::string(SceneLimits::kMaxFileBytes, ' ');
    write("big.csb", big);
    // The empty name shows that this is the substitute node and not the root "x" from the file.
    EXPECT_EQ(SceneFiles::loadNode("big.csb")->getName(), "");
    EXPECT_TRUE(recorded("file", "big.csb"));
}

TEST_F(SceneFilesTest, WrongTypesFallBackToDefaults) {
    write("odd.csb", R"({
      "root": { "name": 7, "children": [
        { "name": "a", "type": 3, "position": "far", "anchor": [1], "size": {"w": 3},
          "scale": "big", "rotation": [], "opacity": 999, "visible": 1, "z": "3",
          "picture": 5, "children": {} },
        { "name": "b", "type": "Layer", "opacity": -20, "position": [1, "y"], "z": 2.6,
          "size": [-5, 10], "scale": [2, 3, 4] },
        5,
        { "name": "c", "position": [1e300, -1e300], "rotation": 1e30 } ] },
      "timeline": { "fps": -3, "length": "long", "animations": [
        { "name": 5, "start": 0, "end": 10 }, "x", { "name": "rev", "start": 9, "end": 2 },
        { "name": "neg", "start": -4, "end": 1e12 } ] } })");
    Node* root = SceneFiles::loadNode("odd.csb");
    // Wrong values inside a file do not make it a missing one: the tree is built and no file
    // record is added.
    EXPECT_FALSE(recorded("file", "odd.csb"));
    EXPECT_EQ(root->getName(), "");
    // The bare 5 in the list counts as well: it yields a node, which makes four with a, b and c.
    ASSERT_EQ(root->getChildrenCount(), 4u);
    Node* a = root->findChild("a");
    ASSERT_NE(a, nullptr);
    // A type that is not a string gives a plain node, and the picture, a number here, does not
    // turn it into a sprite.
    EXPECT_EQ(dynamic_cast<Sprite*>(a), nullptr);
    EXPECT_EQ(a->getPosition(), Vec2(0, 0));
    EXPECT_EQ(a->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(a->getContentSize(), Size(0, 0));
    EXPECT_EQ(a->getScaleX(), 1.f);
    EXPECT_EQ(a->getRotation(), 0.f);
    EXPECT_EQ(a->getOpacity(), 255);
    // The file has the number 1 here, which is not taken as a boolean, so the default stays.
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getLocalZOrder(), 0);
    Node* b = root->findChild("b");
    // A number out of range is limited, not replaced: -20 becomes 0, while the default would have
    // been 255.
    EXPECT_EQ(b->getOpacity(), 0);
    // One bad part spoils the pair. The valid 1 is not kept as x, and the whole position falls
    // back to the default.
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(b->getLocalZOrder(), 3);  // a real z is rounded
    // Only the negative side is raised to 0; the 10 beside it is kept.
    EXPECT_EQ(b->getContentSize(), Size(0, 10));
    // The third number of the scale is ignored and the first two are used.
    EXPECT_EQ(b->getScaleY(), 3.f);
    Node* c = root->findChild("c");
    // The values are finite but far beyond what a float can hold, so they are cut to the limit,
    // with the sign kept.
    EXPECT_EQ(c->getPositionX(), SceneLimits::kMaxCoordinate);
    EXPECT_EQ(c->getPositionY(), -SceneLimits::kMaxCoordinate);

    Timeline* t = SceneFiles::loadTimeline("odd.csb");
    // A rate of -3 cannot be used, so the timeline falls back to 60.
    EXPECT_EQ(t->getFps(), 60.f);
    // The animation whose name is the number 5 is dropped; the number is not turned into text.
    EXPECT_FALSE(t->IsAnimationInfoExists("5"));
    AnimationInfo rev = t->getAnimationInfo("rev");
    EXPECT_EQ(rev.startIndex, 9);
    // The end, 2, lies before the start, 9, and is raised to it, which leaves an animation of one
    // frame.
    EXPECT_EQ(rev.endIndex, 9);
    AnimationInfo neg = t->getAnimationInfo("neg");
    // Both ends are cut to the allowed range: -4 becomes 0, and 1e12, too large for a 32-bit int,
    // becomes the highest frame.
    EXPECT_EQ(neg.startIndex, 0);
    EXPECT_EQ(neg.endIndex, SceneLimits::kMaxFrame);
}

TEST_F(SceneFilesTest, TimelineKeysThatCannotBeUnderstoodAreLeftOut) {
    const std::string text = R"({ "root": {}, "timeline": { "fps": 30,
      "animations": [ { "name": "all", "start": 0, "end": 25 } ],
      "tracks": [
        { "node": "", "property": "position", "keys": [
            { "frame": 0, "value": [0, 0] }, { "frame": 10, "value": "bad" },
            { "frame": "x", "value": [5, 5] }, { "value": [6, 6] }, 17,
            { "frame": 20, "value": [20, 40] }, { "frame": 20, "value": [40, 80] },
            { "frame": 5.0, "value": [50, 10], "ease": "wobbly" } ] },
        { "node": "", "property": "colour", "keys": [ { "frame": 0, "value": 1 } ] },
        { "node": "", "property": "visible", "keys": [ { "frame": 0, "value": "yes" } ] },
        { "node": "", "property": "opacity", "keys": "none" },
        { "node": "", "property": "visible", "keys": [
            { "frame": 0, "value": false, "ease": "linear" }, { "frame": 9, "value": true } ] } ] } })";
    // Parses the text directly, without file or cache, because the tracks and keys are checked in
    // the parsed data itself.
    auto data = parseScene(text.data(), text.size(), "k.csb");
    ASSERT_NE(data, nullptr);
    const TimelineData& tl = data->timeline;
    // The unknown property and the tracks without a usable key are gone.
    ASSERT_EQ(tl.tracks.size(), 2u);
    const Track& pos = tl.tracks[0];
    // Of the eight entries five are usable: frame 0, frame 20 twice, and 5.0, which counts as a
    // whole number... the pair on frame 20 merges, leaving three keys.
    ASSERT_EQ(pos.keys.size(), 3u);
    EXPECT_EQ(pos.keys[0].frame, 0);
    // This key stands last in the file, after both keys for 20, so the keys are sorted by frame
    // while parsing.
    EXPECT_EQ(pos.keys[1].frame, 5);
    // An unknown ease does not cost the key; it is kept and moves linearly.
    EXPECT_EQ(pos.keys[1].ease, Ease::Linear);
    EXPECT_EQ(pos.keys[2].frame, 20);
    EXPECT_EQ(pos.keys[2].x, 40.f);  // of two keys on one frame, the later counts
    EXPECT_EQ(tl.tracks[1].keys[0].ease, Ease::Step);  // visibility always steps
    // No length: the last frame anything names.
    EXPECT_EQ(tl.duration, 25);
    EXPECT_EQ(tl.fileName, "k.csb");
}

TEST_F(SceneFilesTest, LengthIsTheLastFrameAndNamedAnimationsStretchIt) {
    const std::string text = R"({ "root": {}, "timeline": { "length": 150,
      "animations": [ { "name": "late", "start": 100, "end": 180 } ] } })";
    auto data = parseScene(text.data(), text.size());
    ASSERT_NE(data, nullptr);
    // The given length is 150, but an animation that ends at 180 has to fit, so the timeline
    // grows.
    EXPECT_EQ(data->timeline.duration, 180);
    const std::string plain = R"({ "root": {}, "timeline": { "length": 150, "tracks": [
      { "node": "", "property": "rotation", "keys": [ { "frame": 300, "value": 1 } ] } ] } })";
    // Keys do not stretch a given length: the one on frame 300 leaves it at 150. Only when no
    // length is given do keys help to decide it, as in the test before.
    EXPECT_EQ(parseScene(plain.data(), plain.size())->timeline.duration, 150);
    const std::string none = R"({ "root": {} })";
    auto noTimeline = parseScene(none.data(), none.size());
    ASSERT_NE(noTimeline, nullptr);
    // A scene without a timeline is a normal case, so the data counts as valid with a length of 0.
    EXPECT_TRUE(noTimeline->timeline.valid);
    EXPECT_EQ(noTimeline->timeline.duration, 0);
}
