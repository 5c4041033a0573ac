// The promotion feeds as text: what the parsers take from them and what they refuse, and
// the checks every value from outside passes before it is used. The downloader's own
// behaviour against a real server is in tests/peer/promotion_peer_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "ads/Promotion.h"
#include "ads/PromotionFeeds.h"
#include "engine/store/SettingsStore.h"

using namespace promo;

TEST(PromotionFeeds, TheExitFeedGivesItsFourIdsInOrderAndThePictureAddress) {
    auto f = parseExitFeed("<ids>a,b,c,d</ids><img>u</img>");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ids[0], "a");
    EXPECT_EQ(f->ids[1], "b");
    EXPECT_EQ(f->ids[2], "c");
    EXPECT_EQ(f->ids[3], "d");
    EXPECT_EQ(f->imageUrl, "u");

    // Text around the markers, the last "<ids>" of the first token, the last "<img>" of
    // the fourth, tokens past the fourth and a trailing line end.
    f = parseExitFeed("<xml><ids>x<ids>com.a.one, com.a.two,com.a.three,com.a.four</ids>"
                      "<img>old</img><img>http://h/p.png</img>,tail,more\n");
    // Cut at the commas, the first token is "<xml><ids>x<ids>com.a.one" and yields "com.a.one".
    // The fourth carries two values: the id before "</ids>" and the address between the last
    // "<img>" and its closing marker.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ids[0], "com.a.one");
    // The feed has a blank after the first comma; the id is expected without it.
    EXPECT_EQ(f->ids[1], "com.a.two");
    EXPECT_EQ(f->ids[3], "com.a.four");
    EXPECT_EQ(f->imageUrl, "http://h/p.png");
}

TEST(PromotionFeeds, AnExitFeedWithoutItsMarkersIsRefused) {
    // Each body misses one thing: all content, the opening or closing marker of a pair, the
    // picture, or the fourth id. "NULL" is also the text a failed download leaves in the store, so
    // a wiped feed read back later is refused here.
    for (const char* body : {"", "NULL", "a,b,c", "a,b,c,d</ids><img>u</img>", "<ids>a,b,c,d<img>u</img>",
                             "<ids>a,b,c,d</ids>", "<ids>a,b,c,d</ids><img>u", "<ids>a,b,c</ids><img>u</img>"})
        EXPECT_FALSE(parseExitFeed(body)) << body;
    // The markers and ids are complete, so size alone decides: the padding by itself fills the
    // limit and the feed text goes over it.
    EXPECT_FALSE(parseExitFeed("<ids>a,b,c,d</ids><img>u</img>" + std::string(kMaxFeedBytes, ' ')));
}

TEST(PromotionFeeds, TheRulesFeedTakesTheTextAfterTheLastEqualsOfEachField) {
    auto r = parseRulesFeed("a=on|b=x=off|useCase=3|load=10|show= 0 |apps=p.q,r.s,t.u,v.w|thumb=http://h/t.png|"
                            "promo=com.x.y|ad=http://h/a=b.png\n");
    // Nine fields separated by '|'. The second, "b=x=off", is cut after its last '=' and leaves
    // "off", hence false; " 0 " loses its blanks before it is read as a number.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->switchA);
    EXPECT_FALSE(r->switchB);
    EXPECT_EQ(r->useCase, 3);
    EXPECT_EQ(r->load, 10);
    EXPECT_EQ(r->show, 0);
    EXPECT_EQ(r->newAppIds[0], "p.q");
    EXPECT_EQ(r->newAppIds[3], "v.w");
    EXPECT_EQ(r->thumbUrl, "http://h/t.png");
    EXPECT_EQ(r->promotedId, "com.x.y");
    EXPECT_EQ(r->adUrl, "b.png") << "after the last '=' of the field, as the feed's own rule says";

    // Empty picture fields, fewer than four ids, a field without '='.
    r = parseRulesFeed("on|on|2|5|1|only.one|||");
    // Eight bars still make nine fields, the last three empty, so the feed is accepted. Ids that
    // are not given stay empty strings, and a field without '=' is taken whole.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->switchA && r->switchB);
    EXPECT_EQ(r->newAppIds[0], "only.one");
    EXPECT_EQ(r->newAppIds[1], "");
    EXPECT_EQ(r->thumbUrl, "");
    EXPECT_EQ(r->adUrl, "");

    EXPECT_FALSE(parseRulesFeed("a=on|b=on|1|2|3|ids|t|p"));  // eight fields
    EXPECT_FALSE(parseRulesFeed("NULL"));
    EXPECT_FALSE(parseRulesFeed(std::string(kMaxFeedBytes + 1, '|')));
}

TEST(PromotionFeeds, IntegersAreReadWithoutOverflow) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // The whole text has to be one decimal number with at most one sign; blanks and line ends
    // around it are dropped. Both ends of the int range are accepted, and one past the top gives
    // no value instead of wrapping. An empty result therefore stays distinct from a real 0.
    const Case cases[] = {
        {"2", 2},          {" 7\n", 7},     {"+4", 4},       {"-3", -3},        {"0", 0},
        {"2147483647", INT_MAX},            {"-2147483648", INT_MIN},           {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},                                 {"", std::nullopt},
        {"abc", std::nullopt}, {"5s", std::nullopt}, {"1.5", std::nullopt},     {"+-1", std::nullopt},
        {"- 1", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFeedInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(PromotionFeeds, OnlyStoreIdsBecomeStoreAddressesAndOnlyWebAddressesAreFetched) {
    EXPECT_EQ(storePage("com.tamblewick.Garden_2"), "market://details?id=com.tamblewick.Garden_2");
    // A refused id gives an empty address, not a partly cleaned one. The list holds characters
    // that would alter the address (& = / and line end), a blank, letters outside ASCII, and an id
    // one character over the limit.
    for (const std::string& id : {std::string(""), std::string("a&b"), std::string("a b"), std::string("id=x"),
                                 std::string("a/b"), std::string("x\n"), std::string("\xc3\xa9t\xc3\xa9"),
                                 std::string(kMaxStoreIdLength + 1, 'a')})
        EXPECT_EQ(storePage(id), "") << id;
    // The limit itself is still allowed; only the next length is refused.
    EXPECT_TRUE(isStoreId(std::string(kMaxStoreIdLength, 'a')));

    EXPECT_TRUE(isPictureUrl("http://127.0.0.1:8080/promo/exitImage.png"));
    EXPECT_TRUE(isPictureUrl("https://example.org/a.png"));
    for (const char* url : {"", "u", "file:///etc/passwd", "ftp://h/a.png", "javascript:x", "HTTP://h/a.png",
                            "http://h/a b.png", "//h/a.png"})
        EXPECT_FALSE(isPictureUrl(url)) << url;
}

// The interstitial timings a feed may set: only values the loading screen can run with.
TEST(PromotionFeeds, TimingsOutsideWhatTheLoadingScreenRunsWithAreNotWritten) {
    // mkdtemp writes the final name into this buffer, so it has to be a modifiable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/promo-timings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    auto& s = eng::SettingsStore::shared();
    ASSERT_TRUE(s.open(std::string(tmpl) + "/settings.sqlite"));
    struct Case {
        const char* feed;
        int useCase, load, show;
    };
    // The first two rows are taken over as they stand, including 0 and 60 at the edges. In the
    // last two every timing is out of range, not a number or too large for an int, so the 2, 5, 1
    // stored before each row must survive.
    const Case cases[] = {
        {"a|b|3|10|0|i|t|p|u", 3, 10, 0},
        {"a|b|1|60|60|i|t|p|u", 1, 60, 60},
        {"a|b|0|61|-1|i|t|p|u", 2, 5, 1},
        {"a|b|4|x|99999999999|i|t|p|u", 2, 5, 1},
    };
    for (const Case& c : cases) {
        // Set again for each row, since an accepted row leaves its own values behind.
        s.setInteger("useCase", 2);
        s.setInteger("load", 5);
        s.setInteger("show", 1);
        auto rules = parseRulesFeed(c.feed);
        // Parsing succeeds even with unusable numbers such as "x"; it is applyTimings that leaves
        // them out of the store.
        ASSERT_TRUE(rules);
        Promotion::applyTimings(*rules);
        EXPECT_EQ(s.getInteger("useCase", -1), c.useCase) << c.feed;
        EXPECT_EQ(s.getInteger("load", -1), c.load) << c.feed;
        EXPECT_EQ(s.getInteger("show", -1), c.show) << c.feed;
    }
    s.close();
    std::filesystem::remove_all(tmpl);
}

// A failure is charged to the download it belongs to, in whatever order the answers
// come: a failed icon sheet must not wipe the exit feed, nor a late one the rules feed.
TEST(PromotionCallbacks, EachFailureIsChargedToItsOwnDownload) {
    char tmpl[] = "/tmp/promo-charge-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    auto& s = eng::SettingsStore::shared();
    ASSERT_TRUE(s.open(std::string(tmpl) + "/settings.sqlite"));
    enum Kind { Ok, Fail };
    struct Step {
        const char* tag;
        Kind kind;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool exitFeedKept, rulesFeedKept, exitDone, adDone, thumbDone;
    };
    // A failed exitLoader costs the exit feed and a failed promotionLoader the rules feed, while a
    // failed thumbLoader costs neither. In each row the done flag stays false for exactly the
    // failed tags. Row one: only the icon sheet fails, so both feeds are kept and thumbDone alone
    // is false.
    const Case cases[] = {
        {"icon sheet fails first", {{"thumbLoader", Fail}, {"exitLoader", Ok}, {"promotionLoader", Ok}},
         true, true, true, true, false},
        {"panel fails first", {{"promotionLoader", Fail}, {"exitLoader", Ok}, {"thumbLoader", Ok}},
         true, false, true, false, true},
        {"icon sheet, then the exit picture fail", {{"thumbLoader", Fail}, {"exitLoader", Fail}, {"promotionLoader", Ok}},
         false, true, false, true, false},
        {"exit picture fails last", {{"promotionLoader", Ok}, {"thumbLoader", Ok}, {"exitLoader", Fail}},
         false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the callback count back to zero, so each row can expect exactly 3. The feeds and
        // flags live in the store and are written again below.
        Promotion::reset();
        s.setString("rulesExitMetaResponce", "<ids>a,b,c,d</ids><img>u</img>");
        s.setString("rulesMetaResponce", "a|b|1|2|3|i|t|p|u");
        for (const char* k : {"downloadExitImageComplete", "downloadAdImageComplete", "downloadThumbImageComplete"})
            s.setBool(k, false);
        // The callbacks are called directly, without any network, so the order of the steps is the
        // order of the answers. The tag is the only thing that tells errorCallback which download
        // failed.
        for (const Step& st : c.steps) {
            if (st.kind == Ok)
                Promotion::instance()->successCallback("http://h/x.png", "/tmp/x.png", st.tag);
            else
                Promotion::instance()->errorCallback(st.tag, "404");
        }
        // Failures count as well as successes: three answers make 3 whatever their outcome.
        EXPECT_EQ(Promotion::instance()->callbackCount(), 3);
        // "NULL" marks a wiped feed. Both were filled with well-formed text above, so finding it
        // here means a callback of this row wrote it.
        EXPECT_EQ(s.getString("rulesExitMetaResponce", "") != "NULL", c.exitFeedKept);
        EXPECT_EQ(s.getString("rulesMetaResponce", "") != "NULL", c.rulesFeedKept);
        EXPECT_EQ(s.getBool("downloadExitImageComplete", false), c.exitDone);
        EXPECT_EQ(s.getBool("downloadAdImageComplete", false), c.adDone);
        EXPECT_EQ(s.getBool("downloadThumbImageComplete", false), c.thumbDone);
    }
    Promotion::reset();
    // The store is closed before its directory is removed, so the database file is no longer in
    // use when it goes.
    s.close();
    std::filesystem::remove_all(tmpl);
}
