// The bridge's conversions between JSON and engine values, and the outgoing message text.
#include <gtest/gtest.h>
#include <jansson.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "bridge/NDKHelper.h"
#include "bridge/Utf16.h"
#include "engine/core/Value.h"
#include "tests/core/bridge_test_fixture.h"

using eng::Value;

namespace {

// A null tree prints as "(nothing)", so a conversion that yields no JSON can be compared like any
// other result. JSON_ENCODE_ANY lets a bare string print at the top level, and JSON_COMPACT drops
// the spaces that the expected texts do without.
std::string dump(const json_t* j) {
    if (!j) return "(nothing)";
    char* text = json_dumps(j, JSON_COMPACT | JSON_ENCODE_ANY);
    std::string out = text ? text : "(unprintable)";
    // json_dumps hands over allocated text that the caller must free. On failure it gives null,
    // which free accepts.
    std::free(text);
    return out;
}

struct FromJsonCase {
    const char* json;
    Value expected;
    // GoogleTest finds this overload through the argument's type and prints the JSON text instead
    // of the raw bytes of the struct.
    friend void PrintTo(const FromJsonCase& c, std::ostream* os) { *os << c.json; }
};

class JsonToValue : public ::testing::TestWithParam<FromJsonCase> {};

TEST_P(JsonToValue, Converts) {
    const FromJsonCase& c = GetParam();
    json_error_t error;
    // Without JSON_DECODE_ANY jansson takes just an array or an object at the top level, and rows
    // such as 3 or null would fail to parse.
    json_t* j = json_loads(c.json, JSON_DECODE_ANY, &error);
    ASSERT_NE(j, nullptr) << c.json << ": " << error.text;
    Value v = NDKHelper::GetObjectFromJson(j);
    // The tree is released before the comparison, so the value must not lean on memory that
    // belongs to it.
    json_decref(j);
    EXPECT_EQ(v, c.expected) << c.json << " gave " << v.describe();
}

// Scalars other than null arrive as strings: 3 becomes "3", true "1" and false "0", while null
// becomes an empty Value. The integer rows include both ends of the 64-bit range, which must keep
// all their digits. For reals the exponent picks the form: 100000.0 has exponent 5 and stays
// plain, 123456789.0 has exponent 8 and is rounded to 1.23457e+08, and 0.000001 is small enough to
// become 1e-06.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonToValue,
    ::testing::Values(
        FromJsonCase{"3", "3"}, FromJsonCase{"-42", "-42"}, FromJsonCase{"0", "0"},
        FromJsonCase{"9223372036854775807", "9223372036854775807"},
        FromJsonCase{"-9223372036854775808", "-9223372036854775808"},
        // Reals: six significant digits, the way a standard stream writes them.
        FromJsonCase{"0.5", "0.5"}, FromJsonCase{"1.0", "1"}, FromJsonCase{"-2.25", "-2.25"},
        FromJsonCase{"0.1", "0.1"}, FromJsonCase{"3.14159265", "3.14159"},
        FromJsonCase{"123456789.0", "1.23457e+08"}, FromJsonCase{"1e20", "1e+20"},
        FromJsonCase{"0.000001", "1e-06"}, FromJsonCase{"100000.0", "100000"},
        FromJsonCase{"true", "1"}, FromJsonCase{"false", "0"}, FromJsonCase{"null", Value()},
        FromJsonCase{R"("text")", "text"}, FromJsonCase{R"("")", ""},
        FromJsonCase{R"("caf\u00e9")", "caf\xC3\xA9"},
        FromJsonCase{"[]", Value::array()}, FromJsonCase{"{}", Value::dictionary()},
        FromJsonCase{R"([1, "a", [true], null])", Value::array({"1", "a", Value::array({"1"}), Value()})},
        FromJsonCase{R"({"bundleid": "loadADMob"})", Value::dictionary({{"bundleid", "loadADMob"}})},
        FromJsonCase{R"({"a": {"b": 2.5, "c": null}, "n": 3, "t": true})",
                     Value::dictionary({{"a", Value::dictionary({{"b", "2.5"}, {"c", Value()}})},
                                        {"n", "3"},
                                        {"t", "1"}})}));

struct ToJsonCase {
    Value value;
    const char* expected;  // compact JSON, or "(nothing)"
    friend void PrintTo(const ToJsonCase& c, std::ostream* os) { *os << c.value.describe(); }
};

class ValueToJson : public ::testing::TestWithParam<ToJsonCase> {};

TEST_P(ValueToJson, Converts) {
    const ToJsonCase& c = GetParam();
    // The result may be null for a value that does not cross. Both dump and json_decref accept
    // that, so the test needs no branch, and the reference belongs to the caller.
    json_t* j = NDKHelper::GetJsonFromObject(c.value);
    EXPECT_EQ(dump(j), c.expected) << c.value.describe();
    json_decref(j);
}

// Dropped array elements leave no gap, so later ones move up: in {1, "a", null, true, "b"} the "b"
// goes from index 4 to index 1. The expected objects have a single key apiece, which keeps the
// comparison free of key order. "\xC3\x28" is not UTF-8 because 0xC3 must be followed by a
// continuation byte and 0x28 is none.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueToJson,
    ::testing::Values(
        ToJsonCase{Value::dictionary({{"bundleid", "loadADMob"}}), R"({"bundleid":"loadADMob"})"},
        ToJsonCase{Value::array({"a", "b"}), R"(["a","b"])"}, ToJsonCase{"x", R"("x")"},
        ToJsonCase{Value::dictionary(), "{}"}, ToJsonCase{Value::array(), "[]"},
        // Only dictionaries, arrays and strings cross; the rest is left out wherever it is.
        ToJsonCase{3, "(nothing)"}, ToJsonCase{0.5, "(nothing)"}, ToJsonCase{true, "(nothing)"},
        ToJsonCase{Value(), "(nothing)"},
        ToJsonCase{Value::dictionary({{"keep", "y"}, {"n", 3}, {"b", false}, {"z", Value()}}), R"({"keep":"y"})"},
        ToJsonCase{Value::array({1, "a", Value(), true, "b"}), R"(["a","b"])"},
        ToJsonCase{Value::dictionary({{"l", Value::array({Value::dictionary({{"k", "v"}})})}}),
                   R"({"l":[{"k":"v"}]})"},
        // Text jansson cannot carry (not UTF-8) is left out too, key or value.
        ToJsonCase{"\xFF", "(nothing)"},
        ToJsonCase{Value::dictionary({{"\xFF", "v"}, {"ok", "\xC3\x28"}, {"good", "1"}}), R"({"good":"1"})"}));

// The tree holds strings, arrays and dictionaries alone, since a number would be left out on the
// way to JSON and come back missing. It includes an empty string, a key beyond ASCII and a
// four-byte character.
TEST(BridgeConversion, StringTreesSurviveTheRoundTrip) {
    Value tree = Value::dictionary({{"a", Value::array({"1", Value::dictionary({{"b", ""}})})},
                                    {"caf\xC3\xA9", "\xF0\x9F\x8D\xAA"}});
    json_t* j = NDKHelper::GetJsonFromObject(tree);
    EXPECT_EQ(NDKHelper::GetObjectFromJson(j), tree);
    json_decref(j);
}

TEST(BridgeConversion, ConversionStopsAtADepthInsteadOfRecursingForever) {
    Value deep = "leaf";
    // Each round wraps the previous value in a one-element array, giving 500 levels around the
    // leaf. deep is assigned again right after it is moved from, so its moved-from state is not
    // read.
    for (int i = 0; i < 500; ++i) {
        Value outer;
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    json_t* j = NDKHelper::GetJsonFromObject(deep);
    ASSERT_NE(j, nullptr);
    int depth = 0;
    // json_array_get lends its element, so the walk releases nothing and the root alone is given
    // back below. At the cut the inner array may be empty; the lookup then gives null, which
    // json_is_array answers with false, and the loop ends.
    for (const json_t* at = j; json_is_array(at); at = json_array_get(at, 0)) ++depth;
    EXPECT_LT(depth, 100);
    json_decref(j);
}

struct MessageCase {
    const char* name;
    Value params;
    const char* expected;  // "" = nothing is sent
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << '"' << c.name << "\" " << c.params.describe(); }
};

// BridgeTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class OutgoingMessage : public BridgeTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(OutgoingMessage, IsSentAsCompactAsciiJson) {
    const MessageCase& c = GetParam();
    NDKHelper::SendMessageWithParams(c.name, c.params);
    if (*c.expected) {
        // The count is asserted, not just expected, because the next line indexes the list.
        ASSERT_EQ(channel.sent.size(), 1u);
        EXPECT_EQ(channel.sent[0], c.expected);
    } else {
        // The streamed text is evaluated after a failure alone, when the list has an element, so
        // indexing it is fine for the empty list of a passing run.
        EXPECT_TRUE(channel.sent.empty()) << channel.sent[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutgoingMessage,
    ::testing::Values(
        MessageCase{"hideAd", Value(), R"({"calling_method_name":"hideAd"})"},
        MessageCase{"requestAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}),
                    R"({"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})"},
        MessageCase{"loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}, {"n", 3}}),
                    R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"},
        MessageCase{"x", 3, R"({"calling_method_name":"x"})"},
        MessageCase{"x", "text", R"({"calling_method_name":"x","calling_method_params":"text"})"},
        MessageCase{"x", Value::array({"a"}), R"({"calling_method_name":"x","calling_method_params":["a"]})"},
        MessageCase{"caf\xC3\xA9", Value::dictionary({{"k", "\xF0\x9F\x8D\xAA"}}),
                    R"({"calling_method_name":"caf\u00E9","calling_method_params":{"k":"\uD83C\uDF6A"}})"},
        MessageCase{"say", Value::dictionary({{"q", "a \"quote\"\n"}}),
                    R"({"calling_method_name":"say","calling_method_params":{"q":"a \"quote\"\n"}})"},
        // An empty method name sends nothing, whatever the params.
        MessageCase{"", Value(), ""}, MessageCase{"", Value::dictionary({{"bundleid", "loadADMob"}}), ""},
        // A name that is not UTF-8 cannot be put into JSON.
        MessageCase{"\xFF", Value(), ""}));

TEST_F(BridgeTest, WithoutAChannelAMessageIsDropped) {
    // This detaches the fixture's recording channel. The object still exists, so its list can show
    // that nothing reached it.
    NDKHelper::SetPlatformChannel(nullptr);
    NDKHelper::SendMessageWithParams("hideAd");
    EXPECT_TRUE(channel.sent.empty());
}

struct LeadingIntCase {
    const char* text;
    int expected;
    friend void PrintTo(const LeadingIntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class LeadingInt : public ::testing::TestWithParam<LeadingIntCase> {};

TEST_P(LeadingInt, ReadsLikeAtoiWithoutOverflow) {
    EXPECT_EQ(NDKHelper::ParseLeadingInt(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Parsing skips leading white space, takes one optional sign and stops at the first character that
// is no digit: "12.9" gives 12, "0x10" gives 0, and "- 3" gives 0 because the sign must touch the
// digits. Out of range values clamp to the nearer end of int. The 29-digit rows would overflow
// even a 64-bit sum, so the limit has to hold while digits are still being read.
INSTANTIATE_TEST_SUITE_P(Table, LeadingInt,
                         ::testing::Values(LeadingIntCase{"90", 90}, LeadingIntCase{"  42px", 42},
                                           LeadingIntCase{"\t\n12", 12}, LeadingIntCase{"+7", 7},
                                           LeadingIntCase{"-5", -5}, LeadingIntCase{"007", 7},
                                           LeadingIntCase{"", 0}, LeadingIntCase{"abc", 0},
                                           LeadingIntCase{"px90", 0}, LeadingIntCase{"- 3", 0},
                                           LeadingIntCase{"0x10", 0}, LeadingIntCase{"12.9", 12},
                                           LeadingIntCase{"2147483647", INT_MAX},
                                           LeadingIntCase{"2147483648", INT_MAX},
                                           LeadingIntCase{"-2147483648", INT_MIN},
                                           LeadingIntCase{"-2147483649", INT_MIN},
                                           LeadingIntCase{"99999999999999999999999999999", INT_MAX},
                                           LeadingIntCase{"-99999999999999999999999999999", INT_MIN}));

struct ScaleCase {
    int banner, screen;
    float expected;
};

class BannerScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(BannerScale, KeepsThePictureOnScreen) {
    const ScaleCase& c = GetParam();
    // The scale comes from a division, so it is compared with a few units of float tolerance.
    EXPECT_FLOAT_EQ(NDKHelper::SceneScaleForBanner(c.banner, c.screen), c.expected)
        << c.banner << " px on " << c.screen << " px";
}

// The scale is the share of the screen left beside the banner: (1000 - 100) / 1000 = 0.9 and (640
// - 90) / 640 = 0.859375. A banner of zero or less changes nothing, and a screen height of zero or
// less gives 1 instead of a division by it. The lower limit of one pixel keeps the scale above
// zero.
INSTANTIATE_TEST_SUITE_P(Table, BannerScale,
                         ::testing::Values(ScaleCase{100, 1000, 0.9f}, ScaleCase{90, 640, 0.859375f},
                                           ScaleCase{0, 640, 1.f}, ScaleCase{-5, 640, 1.f},
                                           // At least one pixel of the screen stays.
                                           ScaleCase{640, 640, 1.f / 640}, ScaleCase{5000, 640, 1.f / 640},
                                           ScaleCase{100, 0, 1.f}, ScaleCase{100, -3, 1.f}));

struct Utf16Case {
    std::u16string in;
    std::string out;
};

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, Converts) { EXPECT_EQ(bridge::utf16ToUtf8(GetParam().in), GetParam().out); }

// The NUL row is built with a count, since a constructor taking a plain literal would stop at the
// NUL. Each unpaired surrogate becomes U+FFFD, the bytes EF BF BD, and the character after it is
// kept. The last literal is split in two because "a" is a hex digit and would otherwise be read as
// part of \xBD.
INSTANTIATE_TEST_SUITE_P(Table, Utf16ToUtf8,
                         ::testing::Values(Utf16Case{u"", ""}, Utf16Case{u"{\"a\":1}", "{\"a\":1}"},
                                           Utf16Case{u"caf\u00e9", "caf\xC3\xA9"},
                                           Utf16Case{u"\u20ac", "\xE2\x82\xAC"},
                                           Utf16Case{u"\U0001F36A", "\xF0\x9F\x8D\xAA"},
                                           Utf16Case{std::u16string(1, u'\0'), std::string(1, '\0')},
                                           // Surrogate halves alone, or in the wrong order.
                                           Utf16Case{std::u16string(1, char16_t(0xD83C)), "\xEF\xBF\xBD"},
                                           Utf16Case{std::u16string{char16_t(0xDF6A), char16_t(0xD83C)},
                                                     "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                           Utf16Case{std::u16string{char16_t(0xD83C), u'a'}, "\xEF\xBF\xBD" "a"}));

}  // namespace
