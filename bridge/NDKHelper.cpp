/*
 * Carries JSON messages between the game and the platform side. Incoming text is checked for size
 * and nesting, parsed, and matched by name to a registered selector, which then runs as an action
 * on its target node; a matched message with a "bundleid" is instead taken as a banner size and
 * handled on the spot. Outgoing calls are built into compact text and delivered to the current
 * PlatformChannel. Selectors, channel and main-thread id live in one shared state whose mutex
 * covers only the id, so a thread other than the main one must come in through
 * ReceiveMessageFromAnyThread, which passes the text to the director's scheduler.
 */
#include "bridge/NDKHelper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/action/InstantActions.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/store/SettingsStore.h"

namespace {

// Deeper than this and a value built by code is cut off on the way to JSON; incoming
// text never gets near it (kMaxMessageDepth is checked before parsing).
constexpr int kMaxConversionDepth = 64;

struct BridgeState {
    std::vector<NDKHelper::NDKCallbackNode> selectors;
    // Not owned: whoever sets the channel keeps it alive until it is replaced.
    PlatformChannel* channel = nullptr;
    // Guards mainThread and nothing else; the selectors and the channel are used without a lock.
    std::mutex threadMutex;
    // Empty while no thread is bound, and then any calling thread counts as the main one.
    std::optional<std::thread::id> mainThread;
};

BridgeState& state() {
    static BridgeState s;
    return s;
}

// Gives back the one reference a JsonPtr owns. Borrowed pointers, such as those from
// json_object_get, must not be put in one.
struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// Returns a new reference the caller must release, or null when the value has no JSON form: too
// deep, text that is not UTF-8, or a type other than dictionary, array and string.
json_t* toJson(const eng::Value& v, int depth) {
    if (depth > kMaxConversionDepth) return nullptr;
    switch (v.type()) {
        case eng::Value::Type::Dictionary: {
            json_t* obj = json_object();
            for (const auto& [key, member] : v.asDictionary()) {
                // A key that is not valid UTF-8 cannot become JSON: jansson refuses it (and
                // frees the converted member), so the member is left out.
                if (json_t* j = toJson(member, depth + 1))
                    json_object_setn_new(obj, key.data(), key.size(), j);
            }
            return obj;
        }
        case eng::Value::Type::Array: {
            // Elements without a JSON form are skipped, not replaced by null, so later ones move
            // down: three elements with a bad middle one become two.
            json_t* arr = json_array();
            for (const eng::Value& e : v.asArray())
                if (json_t* j = toJson(e, depth + 1)) json_array_append_new(arr, j);
            return arr;
        }
        case eng::Value::Type::String:
            // Null (left out) for text that is not valid UTF-8.
            return json_stringn(v.asString().data(), v.asString().size());
        default:
            return nullptr;
    }
}

// The stream's default of six significant digits applies: 0.1 gives "0.1", but 1234567.0 gives
// "1.23457e+06".
std::string realText(double d) {
    std::ostringstream out;
    out.imbue(std::locale::classic());  // a decimal point whatever the process locale
    out << d;
    return out.str();
}

// Scalars all arrive as text: 5 becomes "5", true "1" and false "0". JSON null, a missing pointer
// and anything nested too deep give an empty Value. The input is only borrowed.
eng::Value fromJson(const json_t* j, int depth) {
    if (!j || depth > kMaxConversionDepth) return {};
    switch (json_typeof(j)) {
        case JSON_OBJECT: {
            eng::Value::Dictionary d;
            const char* key;
            size_t keyLength;
            json_t* member;
            // jansson's iteration macro takes a non-const object; nothing is modified.
            json_t* obj = const_cast<json_t*>(j);
            json_object_keylen_foreach(obj, key, keyLength, member)
                d[std::string(key, keyLength)] = fromJson(member, depth + 1);
            return eng::Value(std::move(d));
        }
        case JSON_ARRAY: {
            eng::Value::Array a;
            a.reserve(json_array_size(j));
            for (size_t i = 0; i < json_array_size(j); ++i)
                a.push_back(fromJson(json_array_get(j, i), depth + 1));
            return eng::Value(std::move(a));
        }
        case JSON_STRING: return eng::Value(std::string(json_string_value(j), json_string_length(j)));
        case JSON_INTEGER: return eng::Value(std::to_string(static_cast<long long>(json_integer_value(j))));
        case JSON_REAL: return eng::Value(realText(json_real_value(j)));
        case JSON_TRUE: return eng::Value("1");
        case JSON_FALSE: return eng::Value("0");
        case JSON_NULL: return {};
    }
    return {};
}

// Deepest nesting of objects and arrays in the text, counted up to `limit + 1` (no need to
// read further once the text is too deep). Brackets inside strings do not count.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and a bracket after it still does not count.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            // Stops at limit + 1, which is all the caller needs to refuse the text.
            if (deepest > limit) return deepest;
        } else if ((c == '}' || c == ']') && depth > 0) --depth;
    }
    return deepest;
}

// The banner size report's number: the text's leading integer, or an integer member as
// it is; anything else counts as no number.
int bannerPixels(const json_t* member) {
    if (json_is_string(member))
        return NDKHelper::ParseLeadingInt({json_string_value(member), json_string_length(member)});
    // Clamped before narrowing: 3000000000 becomes INT_MAX instead of wrapping to a negative size.
    if (json_is_integer(member)) {
        json_int_t n = json_integer_value(member);
        return static_cast<int>(std::clamp<json_int_t>(n, INT_MIN, INT_MAX));
    }
    return 0;
}

}  // namespace

// --- registry ----------------------------------------------------------------------------

void NDKHelper::AddSelector(const std::string& group, const std::string& name, Selector selector,
                            eng::Node* target) {
    // Checked before the group is emptied, so a call with a null selector or target leaves the
    // earlier registration in place.
    if (!selector || !target) return;
    // A group therefore holds at most one entry: registering again replaces the old one even under
    // a different name.
    RemoveSelectorsInGroup(group);
    state().selectors.push_back(NDKCallbackNode{group, name, std::move(selector), eng::WeakRef<eng::Node>(target)});
}

void NDKHelper::RemoveSelectorsInGroup(const std::string& group) {
    auto& list = state().selectors;
    for (size_t i = 0; i < list.size();) {
        if (list[i].group == group) RemoveAtIndex(i);  // the last entry moves to i: look again
        else ++i;
    }
}

// Fills the gap with the last entry, so removal does not keep the order: taking index 0 from A, B,
// C leaves C, B. References and indexes into the list are stale afterwards.
void NDKHelper::RemoveAtIndex(size_t index) {
    auto& list = state().selectors;
    if (index >= list.size()) return;
    // The test avoids moving the last entry onto itself.
    if (index != list.size() - 1) list[index] = std::move(list.back());
    list.pop_back();
}

// This is the live list, not a copy; registering or removing changes it under the caller.
const std::vector<NDKHelper::NDKCallbackNode>& NDKHelper::GetSelectors() { return state().selectors; }

void NDKHelper::ClearSelectors() { state().selectors.clear(); }

// --- conversions -------------------------------------------------------------------------

json_t* NDKHelper::GetJsonFromObject(const eng::Value& object) { return toJson(object, 0); }

eng::Value NDKHelper::GetObjectFromJson(const json_t* json) { return fromJson(json, 0); }

// --- messages ----------------------------------------------------------------------------

std::string NDKHelper::BuildMessage(const std::string& methodName, const eng::Value& params) {
    if (methodName.empty()) return {};
    JsonPtr message(json_object());
    json_t* name = json_stringn(methodName.data(), methodName.size());
    if (!name) return {};  // not valid UTF-8: there is no message to build
    // The message takes over the reference to `name`, so it is not released separately.
    json_object_set_new(message.get(), "calling_method_name", name);
    // Parameters with no JSON form leave the key out altogether: "hideAd" then gives
    // {"calling_method_name":"hideAd"}.
    if (json_t* p = GetJsonFromObject(params)) json_object_set_new(message.get(), "calling_method_params", p);
    char* text = json_dumps(message.get(), JSON_COMPACT | JSON_ENSURE_ASCII);
    if (!text) return {};
    std::string out(text);
    // json_dumps hands over an allocated buffer, which is copied first and then freed here.
    std::free(text);
    return out;
}

void NDKHelper::SendMessageWithParams(const std::string& methodName, const eng::Value& params) {
    if (methodName.empty()) return;
    std::string text = BuildMessage(methodName, params);
    if (text.empty()) {
        eng::Log::write("bridge: message name is not UTF-8 text, nothing sent");
        return;
    }
    // Delivered at once on the calling thread; with no channel set the message is dropped without
    // a log line.
    if (PlatformChannel* channel = state().channel) channel->deliver(text);
}

// Both pointers are borrowed from the parsed message and may be null. A missing or non-text name,
// or one nobody registered, ends the call quietly.
void NDKHelper::HandleMessage(const json_t* name, const json_t* params) {
    if (!json_is_string(name)) return;
    const std::string methodName(json_string_value(name), json_string_length(name));

    auto& list = state().selectors;
    // Only the first entry with this name gets the message, even if another group registered the
    // same name.
    auto entry = std::find_if(list.begin(), list.end(),
                              [&](const NDKCallbackNode& n) { return n.name == methodName; });
    if (entry == list.end()) return;

    if (json_is_object(params)) {
        // The key decides, not the method's name: a matched message carrying it is a banner
        // report, and its selector is not run.
        if (const json_t* bundle = json_object_get(params, "bundleid")) {
            int banner = bannerPixels(bundle);
            int height = DeviceSceneHeight();
            if (!BannerLeavesHalf(banner, height)) {
                // Squeezed under such a banner the game would be a strip: the last good
                // size stays in the store, and with it the last good scale.
                eng::Log::write("banner of %d px ignored: less than half of the %d px screen would be left", banner,
                                height);
                SendMessageWithParams("hideAd");
                return;
            }
            // Reached only by a banner that passed the half-screen test, so the stored size is one
            // the scene can be scaled for.
            auto& store = eng::SettingsStore::shared();
            store.setInteger("adData", banner);
            store.setBool("scaleY", true);
            eng::Log::write("ad size form java %f", static_cast<double>(banner));
            eng::Log::write("device scene height %d", height);
            eng::Log::write("scale of scene %f", static_cast<double>(SceneScaleForBanner(banner, height)));
            SendMessageWithParams("hideAd");
            eng::Log::write("breaked here");
            return;
        }
    }

    eng::Node* target = entry->target.get();
    if (!target) return;  // the screen that registered it is gone
    // Converted now because the JSON is freed when ReceiveMessage returns, before the action uses
    // the data.
    eng::Value data = GetObjectFromJson(params);
    Selector selector = entry->selector;  // the registry may change before the next frame
    // The action belongs to the node itself, so it holds the node weakly and checks again before
    // calling the selector.
    eng::WeakRef<eng::Node> weak(target);
    target->runAction(eng::CallFunc::create([selector, weak, data = std::move(data)] {
        if (eng::Node* t = weak.get()) selector(t, data);
    }));
}

void NDKHelper::ReceiveMessage(std::string_view text) {
    // Both limits are inclusive, and both are tested before the parser sees the text.
    if (text.size() > kMaxMessageBytes) {
        eng::Log::write("bridge: incoming message of %zu bytes dropped (limit %zu)", text.size(),
                        kMaxMessageBytes);
        return;
    }
    if (nestingDepth(text, kMaxMessageDepth) > kMaxMessageDepth) {
        eng::Log::write("bridge: incoming message nested deeper than %d dropped", kMaxMessageDepth);
        return;
    }
    json_error_t error;
    JsonPtr root(json_loadb(text.data(), text.size(), 0, &error));
    if (!root) {
        std::fprintf(stderr, "error: on line %d: %s\n", error.line, error.text);
        return;
    }
    // json_object_get gives null when the root is an array or the key is absent, and HandleMessage
    // then stops or goes on without parameters. `root` keeps both members alive during the call.
    HandleMessage(json_object_get(root.get(), "calling_method_name"),
                  json_object_get(root.get(), "calling_method_params"));
}

void NDKHelper::ReceiveMessageFromAnyThread(std::string text) {
    bool onMain;
    {
        // The lock covers only the comparison and is gone before the message is handled, so a
        // handler may bind or unbind the thread without deadlock.
        auto& s = state();
        std::lock_guard<std::mutex> lock(s.threadMutex);
        onMain = !s.mainThread || *s.mainThread == std::this_thread::get_id();
    }
    if (onMain) {
        ReceiveMessage(text);
        return;
    }
    // The text is moved into the task, so it outlives this call. It is handled when the scheduler
    // runs the task, and a message arriving on the main thread meanwhile can overtake it.
    eng::Director::get().scheduler().performInMainThread(
        [text = std::move(text)] { NDKHelper::ReceiveMessage(text); });
}

// To be called on the thread that runs the game; from then on messages from other threads are
// queued.
void NDKHelper::BindMainThread() {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.threadMutex);
    s.mainThread = std::this_thread::get_id();
}

// Afterwards a message is again handled directly on whichever thread brings it.
void NDKHelper::UnbindMainThread() {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.threadMutex);
    s.mainThread.reset();
}

// --- the platform side -------------------------------------------------------------------

PlatformChannel* NDKHelper::SetPlatformChannel(PlatformChannel* channel) {
    // Returns the previous channel so that a caller can put it back later; null disconnects the
    // platform.
    return std::exchange(state().channel, channel);
}

PlatformChannel* NDKHelper::GetPlatformChannel() { return state().channel; }

// --- helpers -----------------------------------------------------------------------------

int NDKHelper::ParseLeadingInt(std::string_view text) {
    // Skips white space, takes one optional sign, then digits up to the first other character: "
    // -12px" gives -12, while "abc" and "+-5" give 0.
    size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate the magnitude with a ceiling just past the int range, so no digit count
    // can overflow; the sign and the clamp come last.
    constexpr int64_t ceiling = int64_t(INT_MAX) + 1;
    // "99999999999" sticks at 2147483648 and is clamped to INT_MAX below; with a minus sign the
    // same magnitude is exactly INT_MIN.
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), ceiling);
    int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int NDKHelper::DeviceSceneHeight() {
    eng::Director& d = eng::Director::get();
    double h = static_cast<double>(d.getScaleY()) * d.getWinSize().height;
    // Written as a negation so that NaN is caught along with zero and negative heights; 0 means
    // the height is unknown.
    if (!(h > 0.0)) return 0;
    // Converting a double beyond the int range is undefined, hence the test first. Fractions are
    // cut: 639.9 gives 639.
    return h >= INT_MAX ? INT_MAX : static_cast<int>(h);
}

// On a 640-pixel screen 320 passes and 321 does not. An unknown height (0) lets any banner
// through.
bool NDKHelper::BannerLeavesHalf(int bannerPixels, int screenPixels) {
    return screenPixels <= 0 || bannerPixels <= screenPixels / 2;
}

float NDKHelper::SceneScaleForBanner(int bannerPixels, int screenPixels) {
    if (screenPixels <= 0) return 1.f;
    // Capping at one pixel less than the screen keeps the scale above zero, and a negative size
    // counts as no banner. 64 of 640 pixels gives 0.9.
    int b = std::clamp(bannerPixels, 0, screenPixels - 1);
    return static_cast<float>(1.0 - static_cast<double>(b) / screenPixels);
}
