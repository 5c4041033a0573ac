/*
 * Cuts the two feed texts into structs and judges single values taken from them. The parsers work
 * on views into the body and copy into strings when they fill the result, so the result does not
 * depend on the body's lifetime. They check only the layout: a parsed feed can still hold an id or
 * address that storePage or isPictureUrl refuses when it is used.
 */
#include "ads/PromotionFeeds.h"

#include <charconv>
#include <vector>

#include "engine/net/NetConfig.h"

namespace promo {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Empty pieces are kept, so field numbers stay fixed: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece. The pieces point into s.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// The text after the last '=' (all of it when there is none).
std::string_view valueOf(std::string_view field) {
    size_t eq = field.rfind('=');
    return trim(eq == std::string_view::npos ? field : field.substr(eq + 1));
}

}  // namespace

std::optional<ExitFeed> parseExitFeed(std::string_view body) {
    if (body.size() > kMaxFeedBytes) return std::nullopt;
    std::vector<std::string_view> tokens = split(body, ',');
    if (tokens.size() < 4) return std::nullopt;

    static constexpr std::string_view kIds = "<ids>", kIdsEnd = "</ids>", kImg = "<img>", kImgEnd = "</img>";
    size_t open = tokens[0].rfind(kIds);
    size_t close = tokens[3].find(kIdsEnd);
    size_t img = tokens[3].rfind(kImg);
    if (open == std::string_view::npos || close == std::string_view::npos || img == std::string_view::npos)
        return std::nullopt;
    // The search starts behind "<img>", so imgEnd is at least img + 5 and the length computed for
    // imageUrl cannot wrap below zero.
    size_t imgEnd = tokens[3].find(kImgEnd, img + kImg.size());
    if (imgEnd == std::string_view::npos) return std::nullopt;

    ExitFeed feed;
    // For "<ids>a, b,c,d</ids><img>U</img>" token 3 is "d</ids><img>U</img>", which gives the id
    // "d" and the address "U"; trim turns " b" into "b".
    feed.ids[0] = trim(tokens[0].substr(open + kIds.size()));
    feed.ids[1] = trim(tokens[1]);
    feed.ids[2] = trim(tokens[2]);
    feed.ids[3] = trim(tokens[3].substr(0, close));
    feed.imageUrl = trim(tokens[3].substr(img + kImg.size(), imgEnd - img - kImg.size()));
    return feed;
}

std::optional<RulesFeed> parseRulesFeed(std::string_view body) {
    if (body.size() > kMaxFeedBytes) return std::nullopt;
    std::vector<std::string_view> fields = split(body, '|');
    if (fields.size() < 9) return std::nullopt;

    RulesFeed rules;
    // Only the exact text "on" switches on; "On" or an empty value counts as off.
    rules.switchA = valueOf(fields[0]) == "on";
    rules.switchB = valueOf(fields[1]) == "on";
    rules.useCase = parseFeedInteger(valueOf(fields[2]));
    rules.load = parseFeedInteger(valueOf(fields[3]));
    rules.show = parseFeedInteger(valueOf(fields[4]));
    std::vector<std::string_view> ids = split(valueOf(fields[5]), ',');
    // With fewer than four ids the remaining cells stay empty; extra ids are dropped.
    for (size_t i = 0; i < rules.newAppIds.size() && i < ids.size(); ++i) rules.newAppIds[i] = trim(ids[i]);
    rules.thumbUrl = valueOf(fields[6]);
    rules.promotedId = valueOf(fields[7]);
    rules.adUrl = valueOf(fields[8]);
    return rules;
}

// std::from_chars accepts a leading '-' but no '+', so the plus is removed by hand: "+7" gives 7,
// while "+-7" is refused.
std::optional<int> parseFeedInteger(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Overflow shows up in ec, trailing text in end: "12a" stops at the 'a' and gives null instead
    // of 12.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isStoreId(std::string_view id) {
    if (id.empty() || id.size() > kMaxStoreIdLength) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// The allowed characters leave out '&', '?' and '/', so an id cannot add parameters to the
// address.
std::string storePage(std::string_view id) {
    if (!isStoreId(id)) return "";
    return "market://details?id=" + std::string(id);
}

bool isPictureUrl(std::string_view url) {
    std::string u(url);
    bool scheme = u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
    return scheme && eng::NetConfig::isAllowedUrl(u);
}

}  // namespace promo
