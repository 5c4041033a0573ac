// The handler registry and the incoming side of the bridge: dispatch on the next frame,
// weak targets, the banner size report, and what happens to bad input.
#include <gtest/gtest.h>
#include <jansson.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "tests/core/bridge_test_fixture.h"

using eng::Value;

namespace {

// The target is kept for comparing addresses and is not owned, so the record does not keep a node
// alive.
struct Call {
    std::string handler;
    eng::Node* target;
    Value data;
};

class BridgeDispatch : public BridgeTest {
protected:
    // A handler that records its calls under `label`.
    NDKHelper::Selector recorder(const std::string& label) {
        // The handler stores a pointer to the fixture and must not run after the test has ended.
        return [this, label](eng::Node* node, const Value& data) { calls.push_back({label, node, data}); };
    }

    std::vector<std::string> registryNames() const {
        std::vector<std::string> out;
        // The names come in registry order, so comparing the whole list checks the position of the
        // entries too.
        for (const auto& e : NDKHelper::GetSelectors()) out.push_back(e.group + "/" + e.name);
        return out;
    }

    // After addChild the scene holds a reference, and the pool holds another until a frame has
    // run. The returned pointer owns nothing.
    eng::Node* secondTarget() {
        eng::Node* n = eng::Node::create();
        scene->addChild(n);
        return n;
    }

    std::vector<Call> calls;
};

using Names = std::vector<std::string>;

TEST_F(BridgeDispatch, RegisteringInAGroupReplacesTheGroupOnly) {
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", recorder("ad"), target);
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", recorder("close"), target);
    // The second registration in AdSelectors drops returnFromAD and puts onCloseReturn at the end,
    // while bannerSel stays.
    EXPECT_EQ(registryNames(), (Names{"bannerSel/returnFromBanner", "AdSelectors/onCloseReturn"}));

    // The name of the replaced entry is sent as well, to show that it no longer finds a handler.
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"returnFromAD"})");
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"onCloseReturn"})");
    frames(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "close");
}

TEST_F(BridgeDispatch, NothingIsRegisteredWithoutATargetOrAHandler) {
    NDKHelper::AddSelector("g", "a", recorder("a"), nullptr);
    // A default-made Selector is an empty function; calling it would throw, so it must not get
    // into the registry.
    NDKHelper::AddSelector("g", "b", NDKHelper::Selector(), target);
    EXPECT_TRUE(NDKHelper::GetSelectors().empty());
}

TEST_F(BridgeDispatch, RemovingAGroupComparesTheWholeText) {
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", recorder("ad"), target);
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    // One text is a mere prefix, one differs in case and one is empty, so none of them may remove
    // an entry.
    NDKHelper::RemoveSelectorsInGroup("AdSelector");
    NDKHelper::RemoveSelectorsInGroup("adselectors");
    NDKHelper::RemoveSelectorsInGroup("");
    EXPECT_EQ(registryNames().size(), 2u);
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    EXPECT_EQ(registryNames(), (Names{"bannerSel/returnFromBanner"}));
}

TEST_F(BridgeDispatch, RemoveAtIndexMovesTheLastEntryIntoThePlace) {
    // The digit of the group is reused for the name: "g2"[1] is '2', which gives "n2".
    for (const char* g : {"g0", "g1", "g2", "g3"}) NDKHelper::AddSelector(g, std::string("n") + g[1], recorder(g), target);
    // The last entry fills the hole, so the order changes: g0, g1, g2, g3 becomes g0, g3, g2.
    NDKHelper::RemoveAtIndex(1);
    EXPECT_EQ(registryNames(), (Names{"g0/n0", "g3/n3", "g2/n2"}));
    NDKHelper::RemoveAtIndex(2);  // the last one: nothing moves
    EXPECT_EQ(registryNames(), (Names{"g0/n0", "g3/n3"}));
    // Two entries are left, so index 2 is just past the end and size_t(-1) is the largest index
    // there is. Both must leave the registry as it was.
    NDKHelper::RemoveAtIndex(2);
    NDKHelper::RemoveAtIndex(size_t(-1));
    EXPECT_EQ(registryNames(), (Names{"g0/n0", "g3/n3"}));
}

TEST_F(BridgeDispatch, TheFirstEntryWithTheNameAnswers) {
    eng::Node* other = secondTarget();
    NDKHelper::AddSelector("g0", "same", recorder("first"), target);
    NDKHelper::AddSelector("g1", "keep", recorder("keep"), target);
    NDKHelper::AddSelector("g2", "same", recorder("second"), other);
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"same"})");
    // The first call must run before the registry changes, so that the two results can be told
    // apart by their order.
    frames(1);
    // Removing g0 moves g2 ahead of g1; it answers now.
    NDKHelper::RemoveAtIndex(0);
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"same"})");
    frames(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handler, "first");
    EXPECT_EQ(calls[0].target, target);
    EXPECT_EQ(calls[1].handler, "second");
    EXPECT_EQ(calls[1].target, other);
}

TEST_F(BridgeDispatch, TheHandlerRunsOnTheNextFrameWithTheConvertedParams) {
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", recorder("close"), target);
    NDKHelper::ReceiveMessage(
        R"({"calling_method_name":"onCloseReturn","calling_method_params":{"n":3,"r":0.5,"b":true,"s":"x"}})");
    EXPECT_TRUE(calls.empty()) << "called before the frame";
    frames(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, target);
    // The params arrive through the same conversion as GetObjectFromJson, so numbers and booleans
    // are strings by now: 3 is "3" and true is "1".
    EXPECT_EQ(calls[0].data, Value::dictionary({{"n", "3"}, {"r", "0.5"}, {"b", "1"}, {"s", "x"}}));
    frames(3);
    EXPECT_EQ(calls.size(), 1u) << "called once only";

    // Two messages before one frame are both kept and run in the order they came. The one without
    // params hands over an empty Value.
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"onCloseReturn"})");
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"onCloseReturn","calling_method_params":[1,false]})");
    frames(1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].data, Value());
    EXPECT_EQ(calls[2].data, Value::array({"1", "0"}));
}

TEST_F(BridgeDispatch, AMessageInsideAHandlerIsHandledAFrameLater) {
    int depth = 0;
    NDKHelper::AddSelector("g", "again", [&](eng::Node*, const Value&) {
        // The limit ends the chain after three calls. If a nested message were handled at once,
        // depth would reach 3 in the first frame and fail the check instead of recursing without
        // end.
        if (++depth < 3) NDKHelper::ReceiveMessage(R"({"calling_method_name":"again"})");
    }, target);
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"again"})");
    frames(1);
    EXPECT_EQ(depth, 1);
    frames(1);
    EXPECT_EQ(depth, 2);
}

// A screen-like class whose node part is not its first base, as with the screens' chain.
struct Extra {
    virtual ~Extra() = default;
    // Together with the virtual destructor this gives the first base a size, so the node part of a
    // Screen lies at another address than the Screen itself.
    int padding[7] = {};
};
class Screen : public Extra, public eng::Node {
public:
    static Screen* make() { return eng::createAndInit<Screen>(); }
    void onMessage(eng::Node* node, const Value& data) {
        // Keeping this shows which address the operation was really called on.
        seenSelf = this;
        seenNode = node;
        seenData = data;
    }
    Screen* seenSelf = nullptr;
    eng::Node* seenNode = nullptr;
    Value seenData;
};

TEST_F(BridgeDispatch, AMemberOperationIsCalledOnItsOwnObject) {
    Screen* screen = Screen::make();
    scene->addChild(screen);
    // The entry holds the target as a node, so the call has to convert it back to Screen before
    // using the member pointer.
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", &Screen::onMessage, screen);
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"returnFromAD","calling_method_params":{"k":"v"}})");
    frames(1);
    // If the node's address were taken for the object without that conversion, it would be off by
    // the size of the Extra part and this would fail.
    EXPECT_EQ(screen->seenSelf, screen);
    EXPECT_EQ(screen->seenNode, static_cast<eng::Node*>(screen));
    EXPECT_EQ(screen->seenData, Value::dictionary({{"k", "v"}}));
}

TEST_F(BridgeDispatch, AHandlerWhoseTargetIsGoneIsNeverCalled) {
    eng::Node* other = secondTarget();
    NDKHelper::AddSelector("g", "gone", recorder("gone"), other);
    frames(1);  // the pool lets go of its reference
    // With the pool's reference gone this drops the last one and the node is destroyed, so other
    // must not be used from here on.
    other->removeFromParent();
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"gone"})");
    frames(2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeDispatch, ATargetRemovedBeforeTheFrameTakesItsCallAlong) {
    eng::Node* other = secondTarget();
    NDKHelper::AddSelector("g", "late", recorder("late"), other);
    // Without this frame the pool would still hold the node after its removal.
    frames(1);
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"late"})");
    // Here the message was accepted while the target still lived. The waiting call belongs to the
    // target and must go with it.
    other->removeFromParent();
    frames(2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeDispatch, UnknownAndNamelessMessagesAreIgnored) {
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    // All of these are well-formed JSON, so they pass the parser and fail later: the name is
    // unknown, missing, not a string or different in case, or the top level is an array. They are
    // dropped without a log line, unlike messages that break a size or depth limit.
    for (const char* text : {
             R"({"calling_method_name":"noSuchHandler"})",
             // No handler answers: not a banner size report either.
             R"({"calling_method_name":"noSuchHandler","calling_method_params":{"bundleid":"90"}})",
             R"({"calling_method_params":{"bundleid":"90"}})",
             R"({"calling_method_name":null})",
             R"({"calling_method_name":["returnFromBanner"]})",
             R"({"calling_method_name":"returnfrombanner"})",
             R"(["returnFromBanner"])",
             "[]",
         })
        NDKHelper::ReceiveMessage(text);
    frames(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_TRUE(eng::Log::lines().empty());
    EXPECT_FALSE(eng::SettingsStore::shared().contains("adData"));
    // Both arguments absent, straight in.
    NDKHelper::HandleMessage(nullptr, nullptr);
    EXPECT_TRUE(calls.empty());
}

struct ReportCase {
    const char* bundleid;  // JSON text of the member
    int stored;
};

// It extends BridgeDispatch for its recorder and call list and takes the table row through the
// interface, since the fixture is already a test class.
class BannerReport : public BridgeDispatch, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(BannerReport, StoresTheSizeSendsHideAdAndCallsNoHandler) {
    // 960 x 1000 pixels on the 960 x 640 design: the screen is 1000 pixels high.
    eng::Director::get().setFrameSize({960.f, 1000.f});
    // The report is recognised only while an entry with this name exists, yet the bridge deals
    // with it itself and the handler must stay uncalled.
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    // bundleid is pasted in as JSON text, so a string row brings its own quotes and the other rows
    // test values of other types.
    const std::string text = std::string(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":)") +
                             GetParam().bundleid + "}}";
    NDKHelper::ReceiveMessage(text);
    auto& store = eng::SettingsStore::shared();
    // The report is handled inside ReceiveMessage, before a frame has run. The default is a number
    // that is not in the table, so a missing entry cannot pass for a stored 0.
    EXPECT_EQ(store.getInteger("adData", -12345), GetParam().stored);
    EXPECT_TRUE(store.getBool("scaleY", false));
    EXPECT_EQ(channel.sent, (std::vector<std::string>{R"({"calling_method_name":"hideAd"})"}));
    char scale[64];
    std::snprintf(scale, sizeof scale, "scale of scene %f", NDKHelper::SceneScaleForBanner(GetParam().stored, 1000));
    char size[64];
    std::snprintf(size, sizeof size, "ad size form java %f", double(GetParam().stored));
    // The log is compared as a whole, so the order of the lines counts. For a banner of 100 the
    // scale line ends in 0.900000.
    EXPECT_EQ(eng::Log::lines(), (std::vector<std::string>{size, "device scene height 1000", scale, "breaked here"}));
    frames(3);
    EXPECT_TRUE(calls.empty());
}

// Strings are read by their leading integer, so "50dp" stores 50 and "abc" stores 0. A JSON
// integer is taken as it is, but true and 12.5 store 0, although their text forms would give 1 and
// 12. The value 500 leaves exactly half of the 1000 pixels and is still accepted, and a negative
// size is stored unchanged.
INSTANTIATE_TEST_SUITE_P(Table, BannerReport,
                         ::testing::Values(ReportCase{R"("90")", 90}, ReportCase{R"("100")", 100},
                                           ReportCase{R"("50dp")", 50}, ReportCase{R"("abc")", 0},
                                           ReportCase{R"("")", 0}, ReportCase{"90", 90}, ReportCase{"true", 0},
                                           ReportCase{"null", 0}, ReportCase{"12.5", 0},
                                           ReportCase{R"("500")", 500}, ReportCase{R"("-7")", -7}));

// A banner that would leave less than half of the screen: the report is dropped with a
// log line and the last good size (and so the last good scale) stays.
class TallBannerReport : public BridgeDispatch, public ::testing::WithParamInterface<const char*> {};

TEST_P(TallBannerReport, KeepsTheLastGoodSizeAndSaysSo) {
    eng::Director::get().setFrameSize({960.f, 1000.f});
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    auto report = [](const std::string& bundleid) {
        NDKHelper::ReceiveMessage(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":)" +
                                  bundleid + "}}");
    };
    // A good report comes first, so there is a stored size to keep. The log and the sent list are
    // cleared after it, and the checks below see the second report alone.
    report(R"("100")");
    eng::Log::clear();
    channel.sent.clear();
    report(GetParam());
    auto& store = eng::SettingsStore::shared();
    EXPECT_EQ(store.getInteger("adData", -1), 100);
    EXPECT_TRUE(store.getBool("scaleY", false));
    // hideAd goes out even though the size is dropped.
    EXPECT_EQ(channel.sent, (std::vector<std::string>{R"({"calling_method_name":"hideAd"})"}));
    ASSERT_EQ(eng::Log::lines().size(), 1u);
    EXPECT_NE(eng::Log::lines()[0].find("ignored"), std::string::npos) << eng::Log::lines()[0];
    frames(2);
    EXPECT_TRUE(calls.empty());
}

// The value 501 leaves 499 of 1000 pixels, just under half. The long string must clamp on reading,
// and the last row, a JSON integer that fits 64 bits but not int, must not be cut down to a small
// number that looks acceptable.
INSTANTIATE_TEST_SUITE_P(Table, TallBannerReport,
                         ::testing::Values(R"("501")", R"("1000")", R"("5000")", R"("99999999999999999999")",
                                           "99999999999999999"));

TEST_F(BridgeDispatch, TheBannerReportLogsTheScaleOfAThousandPixelScreen) {
    eng::Director::get().setFrameSize({960.f, 1000.f});
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    // The texts are written out here, while the table above takes its scale from
    // SceneScaleForBanner and would not notice a mistake shared with it.
    EXPECT_EQ(eng::Log::lines(), (std::vector<std::string>{"ad size form java 100.000000", "device scene height 1000",
                                                          "scale of scene 0.900000", "breaked here"}));
}

// What jansson says about `text`, as the bridge must print it.
std::string parseErrorLine(const std::string& text) {
    json_error_t error;
    // The length is passed so that text after a NUL is seen. The flags have to match the ones the
    // bridge parses with, or the two error texts would differ.
    json_t* root = json_loadb(text.data(), text.size(), 0, &error);
    EXPECT_EQ(root, nullptr) << "the sample is meant to be malformed: " << text;
    // The result is null for a malformed sample, which json_decref accepts; the release matters
    // when the expectation above has failed.
    json_decref(root);
    return "error: on line " + std::to_string(error.line) + ": " + error.text + "\n";
}

TEST_F(BridgeDispatch, MalformedJsonWritesTheErrorLineAndNothingElse) {
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    std::string withNul = R"({"calling_method_name":"returnFromBanner"})";
    // What stands before the NUL is a complete message, so a parser that stopped there would
    // accept it. The appended x makes sure there is something behind it.
    withNul += '\0';
    withNul += "x";
    // Beyond plain syntax errors the list has a bare string, refused as a top-level value, an
    // escaped NUL and a byte that is not UTF-8, both refused inside strings.
    const std::vector<std::string> samples = {
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"90")",
        "{\"calling_method_name\":\n\n  \"returnFromBanner\",,}",
        "",
        R"("returnFromBanner")",
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"\u0000"}})",
        "{\"calling_method_name\":\"\xFF\"}",
        withNul,
    };
    for (const std::string& text : samples) {
        // Capturing afresh for each sample ties an error line to its own text and shows that
        // nothing else was printed.
        testing::internal::CaptureStderr();
        NDKHelper::ReceiveMessage(text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), parseErrorLine(text));
    }
    // The parser's line, not a column or an offset.
    EXPECT_EQ(parseErrorLine(samples[1]).rfind("error: on line 3: ", 0), 0u);
    frames(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_TRUE(eng::Log::lines().empty());
    EXPECT_FALSE(eng::SettingsStore::shared().contains("adData"));
    EXPECT_FALSE(eng::SettingsStore::shared().contains("scaleY"));
}

TEST_F(BridgeDispatch, OversizedAndOverlyDeepMessagesAreDropped) {
    NDKHelper::AddSelector("g", "m", recorder("m"), target);
    auto withPadding = [](size_t total) {
        std::string head = R"({"calling_method_name":"m","calling_method_params":")";
        std::string tail = "\"}";
        // The filler is whatever is missing to the wanted total, so the message has exactly that
        // many bytes. total must be no smaller than head and tail together, or the subtraction
        // would wrap.
        return head + std::string(total - head.size() - tail.size(), 'x') + tail;
    };
    auto nested = [](int depth) {
        // The object around the params is one level itself, so depth - 1 brackets make up the
        // rest.
        std::string params = std::string(depth - 1, '[') + std::string(depth - 1, ']');
        return R"({"calling_method_name":"m","calling_method_params":)" + params + "}";
    };
    testing::internal::CaptureStderr();
    NDKHelper::ReceiveMessage(withPadding(NDKHelper::kMaxMessageBytes + 1));
    NDKHelper::ReceiveMessage(nested(NDKHelper::kMaxMessageDepth + 1));
    // The brackets are not closed either, yet this must end as a log line and not as a parse error
    // on stderr.
    NDKHelper::ReceiveMessage(std::string(200000, '['));
    frames(1);
    EXPECT_TRUE(calls.empty());
    // One log line per dropped message.
    EXPECT_EQ(eng::Log::lines().size(), 3u);

    // At the limits they pass, and brackets inside strings are text, not depth.
    NDKHelper::ReceiveMessage(withPadding(NDKHelper::kMaxMessageBytes));
    NDKHelper::ReceiveMessage(nested(NDKHelper::kMaxMessageDepth));
    // The escaped quote must not end the string for the depth count; otherwise the bracket after
    // it would be taken for structure.
    NDKHelper::ReceiveMessage(R"({"calling_method_name":"m","calling_method_params":")" + std::string(500, '[') +
                              R"(\"]"})");
    frames(1);
    // The capture began before the dropped messages, so this also shows that none of them led to a
    // parser error line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(calls.size(), 3u);
    // 54 is the length of the text around the filler: 52 bytes up to the opening quote of the
    // params and 2 for the closing quote and brace.
    EXPECT_EQ(calls[0].data.asString().size(), NDKHelper::kMaxMessageBytes - 54);
    EXPECT_TRUE(calls[1].data.isArray());
    EXPECT_EQ(calls[2].data.asString(), std::string(500, '[') + "\"]");
}

TEST_F(BridgeDispatch, MessagesFromAnotherThreadWaitForTheMainThread) {
    NDKHelper::AddSelector("g", "m", recorder("m"), target);
    // Marks the current thread as the main one; the decision between waiting and handling at once
    // rests on it.
    NDKHelper::BindMainThread();
    std::thread other([] { NDKHelper::ReceiveMessageFromAnyThread(R"({"calling_method_name":"m"})"); });
    // After the join the other thread is done, so the checks below do not race with it.
    other.join();
    // A call that waits for its frame is an action running on the target, so a count of 0 shows
    // that the message has not been dispatched yet.
    EXPECT_EQ(eng::Director::get().actionManager().getNumberOfRunningActionsInTarget(target), 0u)
        << "handled on the wrong thread";
    // The waiting message has to be taken in on the main thread first, and its handler runs on a
    // later frame, hence two.
    frames(2);
    ASSERT_EQ(calls.size(), 1u);

    // On the main thread itself it goes straight in.
    NDKHelper::ReceiveMessageFromAnyThread(R"({"calling_method_name":"m"})");
    // No frame has run since the call, so the waiting action shows that the message was dispatched
    // directly.
    EXPECT_EQ(eng::Director::get().actionManager().getNumberOfRunningActionsInTarget(target), 1u);
}

}  // namespace
