// NDKHelper: the JSON message bridge between the core and the app's platform side.
//
// A message, both ways, is a JSON object {"calling_method_name": name,
// "calling_method_params": value}; the params member is optional.
//
// Outgoing: SendMessageWithParams builds the message from a name and an eng::Value and
// hands its compact, ASCII-escaped text to the installed PlatformChannel (none installed:
// the message is dropped, as when the platform class is missing).
//
// Incoming: the platform side calls the native entry point with one message text, which
// lands in ReceiveMessage: parse, then HandleMessage. HandleMessage finds the handler
// registered under the message name and calls it on its target node one frame later, as
// an engine action, with the params converted to an eng::Value.
//
// The registry is process-wide and outlives screens, so it holds its targets weakly: a
// handler whose screen is gone is never called, the message is dropped.
//
// Conversions (the engine side is eng::Value):
//   Value -> JSON   dictionary -> object, array -> array, string -> string; numbers,
//                   booleans and null produce nothing (an object member or array element
//                   made from one is left out; as params, the member is left out).
//   JSON -> Value   object -> dictionary, array -> array, string -> string, integer ->
//                   its decimal digits, real -> six significant digits (0.5 -> "0.5",
//                   1.0 -> "1", 1e20 -> "1e+20"), true -> "1", false -> "0", null -> null.
//
// Incoming text is untrusted: longer than kMaxMessageBytes or nested deeper than
// kMaxMessageDepth and it is dropped with a log line before parsing; text jansson cannot
// parse writes "error: on line N: reason" to standard error and nothing else happens.
//
// Everything here runs on the engine's main thread, except ReceiveMessageFromAnyThread.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "bridge/PlatformChannel.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/scene/Node.h"

class NDKHelper {
public:
    // The handler of one incoming message name: called with (target, converted params).
    using Selector = std::function<void(eng::Node* target, const eng::Value& data)>;

    struct NDKCallbackNode {
        std::string group;  // for removal
        std::string name;   // the message name it answers
        Selector selector;
        eng::WeakRef<eng::Node> target;
    };

    static constexpr size_t kMaxMessageBytes = 64 * 1024;
    static constexpr int kMaxMessageDepth = 32;

    // --- registry ---------------------------------------------------------------------
    // Registers a handler. The group is emptied first, so each group holds at most one
    // entry (registering "onCloseReturn" after "returnFromAD" in "AdSelectors" leaves
    // only "onCloseReturn"). A null target or empty selector registers nothing.
    static void AddSelector(const std::string& group, const std::string& name, Selector selector,
                            eng::Node* target);
    // The usual form: a member operation of the target's class.
    //   NDKHelper::AddSelector("AdSelectors", "returnFromAD", &loadAd::returnFromAD, this);
    template <class T>
    static void AddSelector(const std::string& group, const std::string& name,
                            void (T::*method)(eng::Node*, const eng::Value&),
                            std::type_identity_t<T>* target);
    // Removes every entry of the group (exact text comparison).
    static void RemoveSelectorsInGroup(const std::string& group);
    // Removes one entry by moving the last one into its place; order is not kept. An
    // index past the end is ignored.
    static void RemoveAtIndex(size_t index);
    static const std::vector<NDKCallbackNode>& GetSelectors();
    // Empties the registry (tests, and a clean restart).
    static void ClearSelectors();

    // --- conversions ------------------------------------------------------------------
    // A new JSON reference (free with json_decref), or null when the value converts to
    // nothing.
    static json_t* GetJsonFromObject(const eng::Value& object);
    static eng::Value GetObjectFromJson(const json_t* json);

    // --- messages -----------------------------------------------------------------------
    // Sends one message; an empty method name sends nothing.
    static void SendMessageWithParams(const std::string& methodName,
                                      const eng::Value& params = eng::Value());
    // The message text of SendMessageWithParams ("" for an empty name), for logs/tests.
    static std::string BuildMessage(const std::string& methodName, const eng::Value& params);

    // Dispatches an incoming message; both arguments are JSON values and may be null.
    // A params object with a "bundleid" member is a banner size report: it stores
    // "adData" (the member's leading decimal integer, 0 when there is none, clamped to the
    // int range) and "scaleY" = true, sends "hideAd", and calls no handler.
    static void HandleMessage(const json_t* name, const json_t* params);

    // One incoming message text, on the main thread: bounds, parse, HandleMessage.
    static void ReceiveMessage(std::string_view text);
    // For callers that may be on another thread (the native entry point): on the bound
    // main thread this is ReceiveMessage; on any other thread the text is queued to run
    // at the start of the next frame. Without a bound main thread every caller counts as
    // the main thread.
    static void ReceiveMessageFromAnyThread(std::string text);
    // Records the calling thread as the engine's main thread.
    static void BindMainThread();
    static void UnbindMainThread();

    // --- the platform side ----------------------------------------------------------
    // Installs the channel outgoing messages go to (not owned; null = drop them) and
    // answers the previous one.
    static PlatformChannel* SetPlatformChannel(PlatformChannel* channel);
    static PlatformChannel* GetPlatformChannel();

    // --- helpers shared with the banner step ------------------------------------------
    // The leading decimal integer of a text like atoi reads it (spaces, sign, digits),
    // 0 when there is none; saturates at the int range instead of overflowing.
    static int ParseLeadingInt(std::string_view text);
    // Screen height in device pixels: whole part of (view scale Y x window height).
    static int DeviceSceneHeight();
    // Vertical scale that frees the bottom `bannerPixels` of a `screenPixels`-high
    // screen: 1 - B/H, with B kept within [0, H - 1] so the screen keeps at least one
    // pixel; 1 when H is not positive.
    static float SceneScaleForBanner(int bannerPixels, int screenPixels);
    // A banner report is taken only when it leaves at least half of the screen.
    static bool BannerLeavesHalf(int bannerPixels, int screenPixels);
};

template <class T>
void NDKHelper::AddSelector(const std::string& group, const std::string& name,
                            void (T::*method)(eng::Node*, const eng::Value&),
                            std::type_identity_t<T>* target) {
    static_assert(std::is_base_of_v<eng::Node, T>, "a handler's target is a node");
    if (!method) return;
    AddSelector(
        group, name,
        Selector([method](eng::Node* node, const eng::Value& data) {
            (static_cast<T*>(node)->*method)(node, data);
        }),
        static_cast<eng::Node*>(target));
}
