// The two promotion feeds and what may be taken from them. Both come from outside, so
// every value is checked before the game uses it: app ids must look like store ids
// before they go into a store address, picture addresses must be http or https, and
// integers are read without overflow.
//
// Exit feed, one line:   <ids>id1,id2,id3,id4</ids> ... <img>U</img>
//   split at every ","; id1 = token 0 after its last "<ids>", id2 = token 1, id3 =
//   token 2, id4 = token 3 before its first "</ids>", U = between the last "<img>" of
//   token 3 and the "</img>" after it; tokens past the fourth are ignored.
// Rules feed: nine fields "name=value" separated by "|"; only the text after the last
//   "=" of each field counts (a field without "=" is all value):
//   0 switch A ("on"), 1 switch B ("on"), 2 useCase, 3 load, 4 show, 5 four app ids
//   separated by ",", 6 icon sheet URL, 7 promoted app id, 8 promotion panel URL.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace promo {

// Largest feed body taken; a longer one counts as a failed request.
inline constexpr size_t kMaxFeedBytes = 64 * 1024;
// Longest app id accepted into a store address.
inline constexpr size_t kMaxStoreIdLength = 150;

inline constexpr const char* kExitFeedPath = "/tamblewick_extra/universal/back_exit.xml";
inline constexpr const char* kRulesFeedPath = "/tamblewick_extra/universal/start_universal_landscape.txt";
inline constexpr const char* kPrivacyPath = "/privacy/";
inline constexpr const char* kOwnAppId = "com.tamblewick.Quillbrook";

struct ExitFeed {
    std::array<std::string, 4> ids;  // id1..id4: row 0 left, right; row 1 left, right
    std::string imageUrl;            // U
};

struct RulesFeed {
    bool switchA = false;
    bool switchB = false;
    // Absent when the text is not a decimal integer that fits in an int.
    std::optional<int> useCase, load, show;
    std::array<std::string, 4> newAppIds;  // cells 0..3 of the icon sheet
    std::string thumbUrl;                  // field 6
    std::string promotedId;                // field 7
    std::string adUrl;                     // field 8
};

// Null when the text does not have the markers and four ids (or is too long).
std::optional<ExitFeed> parseExitFeed(std::string_view body);
// Null when the text has fewer than nine fields (or is too long).
std::optional<RulesFeed> parseRulesFeed(std::string_view body);

// Optional sign and decimal digits, the whole (trimmed) text, within int range.
std::optional<int> parseFeedInteger(std::string_view text);

// Letters, digits, '_' and '.', 1 to kMaxStoreIdLength characters.
bool isStoreId(std::string_view id);
// "market://details?id=" + id, or "" when id is not a store id (the link then does nothing).
std::string storePage(std::string_view id);
// An http or https address the engine's transfers accept.
bool isPictureUrl(std::string_view url);

}  // namespace promo
