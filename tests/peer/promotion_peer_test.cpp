// The cross-promotion layer against a real HTTP server on 127.0.0.1 (tests/peer/
// feed_server.py): the game launched with --server fetches both feeds and the three
// pictures, and the back-key popups show what arrived; every way the server can fail
// leaves the default dialog and no picture file, half-written or whole.
//
// The game runs in virtual time, which would outrun the network; settle() waits for the
// transfers under way and then runs the frames that deliver them, so each answer arrives
// at a frame of its own, as it would on a phone whose network is quick.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jansson.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ads/Promotion.h"
#include "ads/exitMenu.h"
#include "ads/mainAd.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "tests/peer/python_server.h"
#include "tests/support/GameHarness.h"

extern char** environ;

using namespace eng;
namespace fs = std::filesystem;

namespace {

const char* kExitFeed = "/tamblewick_extra/universal/back_exit.xml";
const char* kRulesFeed = "/tamblewick_extra/universal/start_universal_landscape.txt";
const char* const kExitIds[] = {"com.tamblewick.Bakery", "com.tamblewick.Garden", "com.tamblewick.Castle",
                                "com.tamblewick.Party"};
const char* const kNewIds[] = {"com.tamblewick.Ponies", "com.tamblewick.Boats", "com.tamblewick.Stars",
                               "com.tamblewick.Trains"};
const char* const kPictures[] = {"exitImage.png", "adImage.png", "newImage.png"};

// The feed server, with the test's own requests to it.
class FeedServer : public peer::PythonServer {
public:
    FeedServer() : PythonServer("feed_server.py") {}

    // A request of the test's own, on a socket of its own: the game's clients and its
    // frames are not touched. Answers the body.
    std::string get(const std::string& path) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port()));
        std::string reply;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
            ssize_t sent = ::write(fd, request.data(), request.size());
            char buf[4096];
            ssize_t n;
            while (sent > 0 && (n = ::read(fd, buf, sizeof buf)) > 0) reply.append(buf, size_t(n));
        }
        close(fd);
        size_t body = reply.find("\r\n\r\n");
        return body == std::string::npos ? "" : reply.substr(body + 4);
    }
    void mode(const std::string& route, const std::string& how) { get("/__mode?route=" + route + "&mode=" + how); }
    void reset() { get("/__reset"); }
    // Requests per path since the last reset.
    std::map<std::string, int> hits() {
        std::map<std::string, int> out;
        std::string text = get("/__hits");
        json_error_t err;
        json_t* root = json_loads(text.c_str(), 0, &err);
        const char* key;
        json_t* value;
        json_object_foreach(root, key, value) out[key] = int(json_integer_value(value));
        json_decref(root);
        return out;
    }
};

FeedServer g_feeds;

template <class T>
T* findIn(Node* n) {
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (Node* c : n->getChildren())
        if (T* t = findIn<T>(c)) return t;
    return nullptr;
}

}  // namespace

class PromotionPeerTest : public GameHarness {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(g_feeds.start()) << "cannot start /usr/bin/python3 feed server"; }
    static void TearDownTestSuite() { g_feeds.stop(); }

    void SetUp() override {
        GameHarness::SetUp();
        // What the popups open, at once: the grown-up check in front of every link out
        // has tests of its own (tests/playthrough/desktop_platform_test.cpp).
        platformSettings.gate.enabled = false;
        serverUrl = g_feeds.base();
        NetConfig::setServer(g_feeds.base());
        g_feeds.reset();
        HttpClient::destroyInstance();
        // Slow and silent answers fail after a second, and large bodies at 1 MiB.
        NetConfig::setReadTimeout(1);
        NetConfig::setMaxBodyBytes(size_t(1) << 20);
    }
    void TearDown() override {
        GameHarness::TearDown();
        NetConfig::reset();
    }

    // Waits for the transfers under way and runs the frames that deliver them, until
    // nothing new starts.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            HttpClient::getInstance().waitIdle();
            Promotion::instance()->waitIdle();
            run().step();
        }
    }
    // From launch through the splash (feeds and pictures fetched) to the main menu.
    void launchToMenu() {
        launch();
        advance(0.5);  // the splash is built at 0.4 s and asks for the feeds
        settle();
        // The popup's own checks with the feed server, answered at the frame after it
        // asked, so what follows from them (the icon cycle) starts at a known time.
        waitFor([&] { return moreApps() != nullptr; }, 8, "the more-apps popup");
        settle();
        advance(7.0 - now());
        ASSERT_EQ(sceneName(), "MainMenu");
    }
    void menuToMap() {
        advance(9.5 - now());
        tap("playBtn");
        waitFor([&] { return exitPopup() != nullptr; }, 2, "the map's exit popup");
        settle();
        advance(1.2);
        ASSERT_EQ(sceneName(), "GamePlaySceneSelection");
    }
    mainAd* moreApps() const { return findIn<mainAd>(Director::get().getActiveScene()); }
    exitMenu* exitPopup() const { return findIn<exitMenu>(Director::get().getActiveScene()); }
    bool flag(const char* key) { return SettingsStore::shared().getBool(key, false); }
    std::string text(const char* key) { return SettingsStore::shared().getString(key, "?"); }

    // Everything in the writable directory but the settings files.
    std::vector<std::string> dataFiles() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dataDir())) {
            std::string name = e.path().filename().string();
            if (name.rfind("settings.sqlite", 0) != 0) out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void expectPictureOnDisk(const char* file, int w, int h) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(FileUtils::readFile((dataDir() / file).string(), bytes)) << file;
        Image img;
        ASSERT_TRUE(ImageCodec::decodePng(bytes.data(), bytes.size(), img)) << file;
        EXPECT_EQ(img.width, w) << file;
        EXPECT_EQ(img.height, h) << file;
    }
    std::string opened() {
        auto o = eventsSinceMark("open");
        return o.empty() ? "" : o.back();
    }
};

TEST_F(PromotionPeerTest, BothFeedsAndAllThreePicturesArriveAndThePopupsShowThePromotion) {
    launchToMenu();
    EXPECT_TRUE(flag("downloadExitImageComplete"));
    EXPECT_TRUE(flag("downloadAdImageComplete"));
    EXPECT_TRUE(flag("downloadThumbImageComplete"));
    EXPECT_TRUE(flag("laodingImages")) << "it stays true after feeds that answered";
    EXPECT_EQ(text("exitImagePath"), (dataDir() / "exitImage.png").string());
    EXPECT_EQ(text("adImagePath"), (dataDir() / "adImage.png").string());
    EXPECT_EQ(text("newImagePath"), (dataDir() / "newImage.png").string());
    EXPECT_EQ(text("rulesExitMetaResponce").substr(0, 26), "<ids>com.tamblewick.Bakery");
    EXPECT_EQ(text("rulesMetaResponce").substr(0, 20), "exitAd=on|privacy=on");
    EXPECT_EQ(SettingsStore::shared().getInteger("useCase", 0), 1);
    EXPECT_EQ(SettingsStore::shared().getInteger("load", 0), 3);
    EXPECT_EQ(SettingsStore::shared().getInteger("show", -1), 0);
    expectPictureOnDisk("exitImage.png", 400, 400);
    expectPictureOnDisk("newImage.png", 300, 300);
    expectPictureOnDisk("adImage.png", 800, 400);
    EXPECT_EQ(dataFiles(), (std::vector<std::string>{"adImage.png", "exitImage.png", "newImage.png"}))
        << "no staging or partial file is left";
    auto h = g_feeds.hits();
    EXPECT_EQ(h["/promo/exitImage.png"], 1);
    EXPECT_EQ(h["/promo/adImage.png"], 1);
    EXPECT_EQ(h["/promo/newImage.png"], 1);

    // The main menu: both switches on, so the privacy button stays and nothing slides in;
    // the new-apps icon cycles through the sheet.
    mainAd* m = moreApps();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->switchA() && m->switchB());
    EXPECT_TRUE(m->dialog().isPromotion());
    EXPECT_FALSE(m->isPrivacyOpen());
    auto* icon = dynamic_cast<Sprite*>(find("newImg"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->getTexture()->width(), 300);
    EXPECT_EQ(icon->getTextureRect(), (Rect{0, 150, 150, 150}));
    EXPECT_TRUE(find("privacyBtn")->isVisible());
    auto* panel = dynamic_cast<Sprite*>(find("ad"));
    EXPECT_EQ(panel->getTexture()->width(), 800);
    EXPECT_LT(panel->getOpacity(), 251) << "with both switches on the panel stays out";
    advance(0.75);
    EXPECT_EQ(icon->getTextureRect(), (Rect{150, 0, 150, 150}));
    mark();
    tap("newImg");
    EXPECT_EQ(opened(), std::string("market://details?id=") + kNewIds[1]) << "the app of the cell shown";
    advance(0.6);

    // The quit dialog of the menu has the maker's apps, a row of them at random.
    run().keyBack();
    ASSERT_TRUE(m->isQuitDialogOpen());
    advance(0.5);
    int row = m->dialog().row();
    EXPECT_EQ(m->dialog().app0->getTextureRect(), (Rect{0, 200.f * row, 200, 200}));
    EXPECT_EQ(m->dialog().app1->getTextureRect(), (Rect{200, 200.f * row, 200, 200}));
    mark();
    tap("text/exitAd_1");
    EXPECT_EQ(opened(), std::string("market://details?id=") + kExitIds[row * 2 + 1]);
    EXPECT_FALSE(m->isQuitDialogOpen());
    advance(0.6);

    // The map's exit popup: the feed server answers its check, so the promotion dialog.
    menuToMap();
    exitMenu* p = exitPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->dialog().isPromotion());
    std::vector<int> rows;
    for (int i = 0; i < 12; ++i) {
        run().keyBack();
        advance(0.5);
        rows.push_back(p->dialog().row());
        EXPECT_EQ(p->dialog().app0->getTextureRect().origin.y, 200.f * rows.back());
        run().keyBack();
        advance(0.6);
    }
    EXPECT_NE(std::count(rows.begin(), rows.end(), 0), 0) << "both rows come up";
    EXPECT_NE(std::count(rows.begin(), rows.end(), 1), 0);
    run().keyBack();
    advance(0.5);
    mark();
    tap("text/exitAd_0");
    EXPECT_EQ(opened(), std::string("market://details?id=") + kExitIds[p->dialog().row() * 2]);
    advance(0.6);
    EXPECT_TRUE(SettingsStore::shared().getBool("touchState", false));
    run().keyBack();
    advance(0.5);
    mark();
    tap("text/rateus");
    EXPECT_EQ(opened(), "market://details?id=com.tamblewick.Quillbrook");
    expectNoMissingAssets();
}

// Switch B off: the promotion panel slides in by itself; the back key takes it away, a
// touch on it opens the promoted app.
TEST_F(PromotionPeerTest, WithSwitchBOffThePanelSlidesInAndLeadsToThePromotedApp) {
    std::string base = g_feeds.base();
    g_feeds.get("/__mode?route=rules&mode=text&text=" +
                std::string("a=on|b=off|useCase=2|load=5|show=1|n=p.a,p.b,p.c,p.d|t=") + base +
                "/promo/newImage.png|p=com.tamblewick.FlowerShop|ad=" + base + "/promo/adImage.png");
    launchToMenu();
    mainAd* m = moreApps();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->switchA());
    EXPECT_FALSE(m->switchB());
    EXPECT_TRUE(find("privacyBtn")->isVisible());
    advance(0.6);
    auto* panel = find("ad");
    EXPECT_EQ(panel->getOpacity(), 255);
    EXPECT_FLOAT_EQ(panel->getScale(), 430.f / 800.f) << "the 800 x 400 picture fits the panel's 430 x 260";
    run().keyBack();
    advance(0.6);
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_FALSE(SettingsStore::shared().getBool("isAdShowing", true));

    // Again, and this time the child touches the panel.
    launchToMenu();
    advance(0.6);
    mark();
    run().tap(centre("ad"));
    advance(0.6);
    EXPECT_EQ(opened(), "market://details?id=com.tamblewick.FlowerShop");
    EXPECT_TRUE(SettingsStore::shared().getBool("touchState", false));
}

// Every way the server can fail, first on the feeds, then on the pictures alone: the
// popups fall back to the default dialog and no picture file is left, whole or in part.
TEST_F(PromotionPeerTest, AFailingServerLeavesTheDefaultDialogAndNoFile) {
    struct Case {
        const char* mode;
        bool feeds;  // the feeds fail (else only the pictures)
    };
    const Case cases[] = {
        {"404", true},     {"slow", true},     {"silent", true},     {"garbage", true},   {"huge", true},
        {"drop", true},    {"404", false},     {"slow", false},      {"garbage", false},  {"huge", false},
        {"drop", false},   {"wrongsize", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.feeds ? " feeds" : " pictures"));
        g_feeds.reset();
        for (const char* route : {"exitImage", "adImage", "newImage"}) g_feeds.mode(route, c.mode);
        if (c.feeds)
            for (const char* route : {"exit", "rules"}) g_feeds.mode(route, c.mode);
        // A panel may have any size, so a small picture is still a panel.
        const bool panelArrives = std::string(c.mode) == "wrongsize";
        const std::vector<std::string> left =
            panelArrives ? std::vector<std::string>{"adImage.png"} : std::vector<std::string>{};
        launchToMenu();
        EXPECT_FALSE(flag("downloadExitImageComplete"));
        EXPECT_EQ(flag("downloadAdImageComplete"), panelArrives);
        EXPECT_FALSE(flag("downloadThumbImageComplete"));
        if (c.feeds) {
            // Garbage with nine '|' in it passes for a rules feed whose every value is
            // refused; anything else is a failed request.
            if (std::string(c.mode) != "garbage") {
                EXPECT_FALSE(SettingsStore::shared().getBool("laodingImages", true));
            }
            EXPECT_EQ(text("rulesMetaResponce"), "NULL");
            EXPECT_EQ(text("rulesExitMetaResponce"), "NULL");
            EXPECT_EQ(SettingsStore::shared().getInteger("useCase", 0), 2) << "the launch value stays";
        }
        EXPECT_EQ(dataFiles(), left);
        ASSERT_NE(moreApps(), nullptr);
        EXPECT_FALSE(moreApps()->dialog().isPromotion());
        menuToMap();
        ASSERT_NE(exitPopup(), nullptr);
        EXPECT_FALSE(exitPopup()->dialog().isPromotion());
        run().keyBack();
        EXPECT_TRUE(exitPopup()->isDialogOpen());
        EXPECT_EQ(dataFiles(), left) << "nor after the popup asked again";
        expectNoMissingAssets();
    }
}

// A picture that fails is charged to itself: a failed icon sheet leaves the exit feed
// and the exit dialog of the maker's apps as they are.
TEST_F(PromotionPeerTest, AFailedIconSheetLeavesTheExitPromotionAlone) {
    g_feeds.mode("newImage", "404");
    g_feeds.get("/__mode?route=exitImage&mode=slow&seconds=0.3");  // answers after the sheet failed
    launchToMenu();
    EXPECT_TRUE(flag("downloadExitImageComplete"));
    EXPECT_TRUE(flag("downloadAdImageComplete"));
    EXPECT_FALSE(flag("downloadThumbImageComplete"));
    EXPECT_EQ(text("rulesExitMetaResponce").substr(0, 5), "<ids>");
    EXPECT_NE(text("rulesMetaResponce"), "NULL");
    EXPECT_FALSE(find("newImg")->isVisible());
    EXPECT_TRUE(moreApps()->dialog().isPromotion());
    menuToMap();
    EXPECT_TRUE(exitPopup()->dialog().isPromotion());
}

TEST_F(PromotionPeerTest, ASecondCallForLinksAsksOnlyForWhatIsMissing) {
    // The promotion panel fails; the exit picture arrives.
    g_feeds.mode("adImage", "404");
    launchToMenu();
    ASSERT_TRUE(flag("downloadExitImageComplete"));
    ASSERT_FALSE(flag("downloadAdImageComplete"));
    // The panel's failure wipes the rules feed, so the icon sheet that did arrive has no
    // apps to link to: the icon stays away rather than showing its placeholder.
    EXPECT_TRUE(flag("downloadThumbImageComplete"));
    EXPECT_EQ(text("rulesMetaResponce"), "NULL");
    EXPECT_FALSE(find("newImg")->isVisible());
    auto before = g_feeds.hits();
    Promotion::instance()->callForLinks();
    settle();
    auto after = g_feeds.hits();
    EXPECT_EQ(after[kExitFeed], before[kExitFeed]) << "the exit picture is on disk";
    EXPECT_EQ(after[kRulesFeed], before[kRulesFeed] + 1);
    EXPECT_EQ(after["/promo/adImage.png"], before["/promo/adImage.png"]) << "each picture once a run";
    EXPECT_EQ(after["/promo/newImage.png"], before["/promo/newImage.png"]);

    // Everything on disk and nothing failed: nothing is asked for.
    g_feeds.reset();
    launchToMenu();
    ASSERT_TRUE(flag("downloadAdImageComplete") && flag("laodingImages"));
    before = g_feeds.hits();
    Promotion::instance()->callForLinks();
    settle();
    EXPECT_EQ(g_feeds.hits(), before);
}

TEST_F(PromotionPeerTest, TheExitFeedWithIdsABCDAndPictureUParsesExactly) {
    g_feeds.get("/__mode?route=exit&mode=text&text=%3Cids%3Ea,b,c,d%3C/ids%3E%3Cimg%3Eu%3C/img%3E");
    launchToMenu();
    const promo::ExitFeed& f = Promotion::instance()->exitFeed();
    EXPECT_EQ(std::vector<std::string>(f.ids.begin(), f.ids.end()), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(f.imageUrl, "u");
    // "u" is no web address: nothing is fetched for it, and the failure is the exit picture's.
    EXPECT_EQ(g_feeds.hits()["/promo/exitImage.png"], 0);
    EXPECT_FALSE(flag("downloadExitImageComplete"));
    EXPECT_EQ(text("rulesExitMetaResponce"), "NULL");
    EXPECT_TRUE(flag("downloadAdImageComplete")) << "the other pictures are not affected";
}

TEST_F(PromotionPeerTest, ARulesFeedWithoutPicturesStillSetsTheTimings) {
    g_feeds.mode("rules", "empty");
    launchToMenu();
    auto h = g_feeds.hits();
    EXPECT_EQ(h["/promo/adImage.png"], 0);
    EXPECT_EQ(h["/promo/newImage.png"], 0);
    EXPECT_EQ(SettingsStore::shared().getInteger("useCase", 0), 1);
    EXPECT_EQ(SettingsStore::shared().getInteger("load", 0), 3);
    EXPECT_EQ(SettingsStore::shared().getInteger("show", -1), 0);
    EXPECT_TRUE(flag("downloadExitImageComplete"));
}
