// libFuzzer target: one feed body from the promotion server, read as the exit feed and as
// the rules feed, and every value taken from it put through the checks the game makes
// before using it (store ids into store addresses, picture addresses, integers).
//
// Build and run (from the top of the tree):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     fuzz/promotion_feeds_fuzz.cpp ads/PromotionFeeds.cpp engine/net/NetConfig.cpp -o /tmp/feeds_fuzz
//   /tmp/feeds_fuzz fuzz/corpus/promotion_feeds -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ads/PromotionFeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    size_t sink = 0;
    if (auto exit = promo::parseExitFeed(body)) {
        for (const std::string& id : exit->ids) sink += promo::storePage(id).size();
        sink += promo::isPictureUrl(exit->imageUrl);
    }
    if (auto rules = promo::parseRulesFeed(body)) {
        for (const std::string& id : rules->newAppIds) sink += promo::storePage(id).size();
        sink += promo::storePage(rules->promotedId).size();
        sink += promo::isPictureUrl(rules->thumbUrl) + promo::isPictureUrl(rules->adUrl);
        sink += rules->useCase.value_or(0) & 1;
    }
    sink += promo::parseFeedInteger(body).value_or(0) & 1;
    return sink == size_t(-1);  // keeps the work from being optimised away
}
