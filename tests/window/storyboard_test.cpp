// The storyboard of `make play` without a display: pictures at every scene switch and
// shot, a contact sheet of them all, and the count of chapter scripts played through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/FileUtils.h"
#include "engine/core/AppIdentity.h"
#include "engine/assets/ImageCodec.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/backend/sdl/ContactSheet.h"
#include "engine/backend/sdl/PlayProgram.h"
#include "engine/core/Engine.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/backend/headless/Shots.h"
#include "engine/scene/MenuItem.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "tests/window/test_screens.h"
#include "tests/window/x_server.h"

namespace fs = std::filesystem;

namespace {

// Builds an image of one colour as tightly packed RGBA rows, top row first, four bytes a pixel.
// The cast to size_t comes first so that the whole product is worked out in that type. Tests paint
// over single pixels afterwards.
eng::Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    eng::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = r;
        img.rgba[i + 1] = g;
        img.rgba[i + 2] = b;
        img.rgba[i + 3] = a;
    }
    return img;
}

// Points at the red byte of a pixel, with green, blue and alpha after it. In an image 4 wide,
// pixel (2, 1) starts at byte (1 * 4 + 2) * 4 = 24. Nothing checks the range, so x and y must lie
// inside the image, and the pointer holds only while the image's pixels stay where they are.
const uint8_t* at(const eng::Image& img, int x, int y) { return &img.rgba[(size_t(y) * img.width + x) * 4]; }

// False both for a file that cannot be read and for one that does not decode; the decoder runs
// only when the read succeeded.
bool readPng(const std::string& path, eng::Image& out) {
    std::vector<uint8_t> bytes;
    return eng::FileUtils::readFile(path, bytes) && eng::ImageCodec::decodePng(bytes.data(), bytes.size(), out);
}

// Gives each test a new folder of its own and clears the shared engine afterwards, so neither
// files nor engine state pass from one test to the next.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/pelora-storyboard-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        eng::Engine::reset();
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string writePng(const std::string& name, const eng::Image& img) {
        std::vector<uint8_t> png;
        EXPECT_TRUE(eng::ImageCodec::encodePng(img, png));
        fs::path p = dir_ / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is handed out.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return p.string();
    }
    // Writing a name again replaces the old text, which is how a test changes a script between two
    // runs.
    std::string writeText(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path dir_;
};

// --- the contact sheet -------------------------------------------------------------------

TEST(ContactSheetShrink, AveragesTheCoveredPixelsWeightedByAlpha) {
    // Shrinking 4 x 2 to 2 x 1 makes each result pixel cover a 2 x 2 block. The right block holds
    // two opaque blues and two transparent greens: alpha averages 255 * 2 / 4 = 127.5, rounded to
    // 128, while the colour, weighted by alpha, stays pure blue. A plain average would have mixed
    // in green.
    eng::Image img = solid(4, 2, 0, 0, 0);
    // Left half red, right half: one opaque blue and one transparent green per row.
    for (int y = 0; y < 2; ++y) {
        // The inner 4 is the image's width in pixels, the outer one the bytes in a pixel.
        for (int x = 0; x < 2; ++x) std::copy_n((const uint8_t[]){255, 0, 0, 255}, 4, &img.rgba[(y * 4 + x) * 4]);
        std::copy_n((const uint8_t[]){0, 0, 255, 255}, 4, &img.rgba[(y * 4 + 2) * 4]);
        std::copy_n((const uint8_t[]){0, 255, 0, 0}, 4, &img.rgba[(y * 4 + 3) * 4]);
    }
    eng::Image s = eng::shrinkImage(img, 2, 1);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 1);
    EXPECT_EQ(std::vector<uint8_t>(at(s, 0, 0), at(s, 0, 0) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // The transparent green lends no colour, only its transparency.
    EXPECT_EQ(std::vector<uint8_t>(at(s, 1, 0), at(s, 1, 0) + 4), (std::vector<uint8_t>{0, 0, 255, 128}));
}

// The expected columns are the side of the smallest square grid that holds the count: 10 pictures
// do not fit 3 x 3, so they get 4 columns. Thumbnails keep their 240 pixels for the small counts
// and narrow as columns are added.
TEST(ContactSheetLayoutTable, ColumnsAndThumbnailsFollowTheCount) {
    struct Case {
        size_t count;
        int columns, thumbWidth;
    };
    const Case cases[] = {{1, 1, 240}, {4, 2, 240}, {10, 4, 240}, {100, 10, 182}, {400, 20, 87}, {10000, 100, 64}};
    for (const auto& c : cases) {
        eng::ContactSheetLayout l = eng::contactSheetLayout(c.count);
        EXPECT_EQ(l.columns, c.columns) << c.count;
        EXPECT_EQ(l.thumbWidth, c.thumbWidth) << c.count;
        // The division drops the remainder: a width of 182 gives 364 / 3 = 121.
        EXPECT_EQ(l.thumbHeight, c.thumbWidth * 2 / 3) << c.count;
    }
    EXPECT_EQ(eng::contactSheetLayout(0).columns, 0);
}

// Adds nothing to the folder fixture; googletest names the suite after the class, so these tests
// need one of their own.
class ContactSheetBuild : public TempDir {};

TEST_F(ContactSheetBuild, ThumbnailsInReadingOrderAndAMarkForUnreadableFiles) {
    // The pictures are 3:2 like the thumbnails, so each fills its tile with its own colour. The
    // broken file stands third to show that it keeps its place and does not pull the fourth
    // picture forward.
    std::vector<eng::ContactSheetEntry> entries = {
        {writePng("a.png", solid(960, 640, 200, 30, 30)), "ONE"},
        {writePng("b.png", solid(960, 640, 30, 200, 30)), "TWO"},
        {writeText("c.png", "not a picture"), "BROKEN"},
        {writePng("d.png", solid(960, 640, 30, 30, 200)), "FOUR"},
    };
    size_t unreadable = 0;
    eng::Image sheet = eng::buildContactSheet(entries, &unreadable);
    EXPECT_EQ(unreadable, 1u);
    eng::ContactSheetLayout l = eng::contactSheetLayout(4);  // 2 x 2, 240 x 160
    ASSERT_EQ(l.columns, 2);
    // 8 px gaps, 16 px caption rows.
    EXPECT_EQ(sheet.width, 8 + 2 * (240 + 8));
    EXPECT_EQ(sheet.height, 8 + 2 * (160 + 16 + 8));
    // Colour at the middle of tile i, for two columns only. The steps are 240 + 8 = 248 across and
    // 160 + 16 + 8 = 184 down, so tile 3 is read at x = 8 + 248 + 120 = 376, y = 8 + 184 + 80 =
    // 272.
    auto centre = [&](int i) {
        int x = 8 + (i % 2) * 248 + 120, y = 8 + (i / 2) * 184 + 80;
        return std::vector<uint8_t>(at(sheet, x, y), at(sheet, x, y) + 3);
    };
    EXPECT_EQ(centre(0), (std::vector<uint8_t>{200, 30, 30}));
    EXPECT_EQ(centre(1), (std::vector<uint8_t>{30, 200, 30}));
    EXPECT_EQ(centre(2), (std::vector<uint8_t>{110, 20, 20}));  // the unreadable mark
    EXPECT_EQ(centre(3), (std::vector<uint8_t>{30, 30, 200}));
    // The caption under the first tile has lit pixels.
    int lit = 0;
    // Scans the 16 rows directly below the first picture. That picture's red is exactly 200, so
    // the strict comparison would not count its pixels as caption text.
    for (int y = 8 + 160; y < 8 + 176; ++y)
        for (int x = 8; x < 8 + 240; ++x) lit += at(sheet, x, y)[0] > 200;
    EXPECT_GT(lit, 20);
}

TEST_F(ContactSheetBuild, NothingToShowWritesNothing) {
    EXPECT_TRUE(eng::buildContactSheet({}).empty());
    EXPECT_FALSE(eng::writeContactSheet({}, (dir_ / "sheet.png").string()));
    EXPECT_FALSE(fs::exists(dir_ / "sheet.png"));
}

// --- the storyboard run ------------------------------------------------------------------

class ButtonApplication : public eng::Application {
public:
    bool onLaunched() override {
        eng::Director::get().runWithScene(wintest::ButtonScreen::createScene());
        return true;
    }
};

// A game whose button crashes it, as a chapter with a fault would.
class CrashingApplication : public eng::Application {
public:
    bool onLaunched() override {
        eng::Scene* s = wintest::ButtonScreen::createScene();
        // Follows the tree that ButtonScreen builds: first child, then "menu", then "goBtn". A
        // change of those names or of the nesting there has to be made here too.
        auto* go = dynamic_cast<eng::MenuItem*>(s->getChildren()[0]->findChild("menu")->findChild("goBtn"));
        // An abort is a signal and not an exception, so no catch block can turn it into an
        // ordinary script error.
        go->setCallback([](eng::Ref*) { std::abort(); });
        eng::Director::get().runWithScene(s);
        return true;
    }
};

class Storyboard : public TempDir {
protected:
    void SetUp() override {
        // The override hides the base version, so without this call dir_ would stay empty.
        TempDir::SetUp();
        // SetUp runs before every test, but the shared hooks outlive them all, so only the first
        // test installs them.
        static bool hooks = false;  // process-wide, like the program's main
        if (!hooks) eng::installShotHooks(eng::RunnerHooks::shared());
        hooks = true;
    }
    // Drops the folders, which differ from run to run, and keeps the order, so that lists can be
    // compared whole.
    static std::vector<std::string> names(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(fs::path(p).filename().string());
        return out;
    }
};

TEST_F(Storyboard, EachScriptLeavesItsPicturesAndTheSheetShowsThemAll) {
    // Scene switches and named shots share one counter: the first screen is 0001, "before" 0002,
    // the switch caused by the tap 0003 and "after" 0004.
    std::string good = writeText("chapter01.txt", "wait 0.5\nshot before\ntap @goBtn\nwait 0.5\nshot after\n");
    std::string bad = writeText("chapter02.txt", "wait 0.2\ntap @nothere\n");
    ButtonApplication app;
    eng::RunnerOptions options;
    fs::path board = dir_ / "board";
    eng::StoryboardReport r = eng::writeStoryboard(app, options, {good, bad}, board.string());

    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_EQ(r.runs[0].name, "chapter01");
    EXPECT_TRUE(r.runs[0].completed) << r.runs[0].error;
    EXPECT_EQ(names(r.runs[0].pictures),
              (std::vector<std::string>{"0001-ButtonScreen.png", "0002-before.png", "0003-NextScreen.png",
                                        "0004-after.png"}));
    EXPECT_FALSE(r.runs[1].completed);
    EXPECT_NE(r.runs[1].error.find("chapter02.txt:2"), std::string::npos) << r.runs[1].error;
    EXPECT_EQ(names(r.runs[1].pictures), (std::vector<std::string>{"0001-ButtonScreen.png"}));
    EXPECT_EQ(r.chaptersFinished(), 1u);
    EXPECT_EQ(r.pictureCount(), 5u);

    // The pictures are the frames: the second screen is green where the first had a button.
    eng::Image before, after;
    ASSERT_TRUE(readPng(r.runs[0].pictures[1], before));
    ASSERT_TRUE(readPng(r.runs[0].pictures[3], after));
    ASSERT_EQ(before.width, 960);
    // Image rows count down from the top, so a point 200 pixels above the bottom edge of a
    // 640-pixel frame is in row 440.
    int bx = 300, by = 640 - 200;
    EXPECT_GT(at(before, bx, by)[0], 200);  // the orange button
    EXPECT_LT(at(after, bx, by)[0], 60);    // the green screen

    ASSERT_EQ(r.contactSheet, (board / "contact-sheet.png").string());
    eng::Image sheet;
    ASSERT_TRUE(readPng(r.contactSheet, sheet));
    // Five, because the picture of the chapter that failed is on the sheet as well.
    eng::ContactSheetLayout l = eng::contactSheetLayout(5);
    EXPECT_EQ(sheet.width, 8 + l.columns * (l.thumbWidth + 8));

    // Each run kept its event log and its own data folder.
    std::ifstream log(board / "chapter01" / "events.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("scene NextScreen"), std::string::npos) << text.str();
    EXPECT_TRUE(fs::is_directory(board / "chapter01" / "data"));
}

TEST_F(Storyboard, AChapterThatCrashesCostsOnlyItself) {
    // The shot comes before the tap that aborts, so it shows that pictures taken before a crash
    // are kept.
    std::string crash = writeText("a-crash.txt", "wait 0.2\nshot before\ntap @goBtn\nwait 1\n");
    std::string calm = writeText("b-calm.txt", "wait 0.2\nshot calm\n");
    CrashingApplication app;
    fs::path board = dir_ / "board";
    eng::StoryboardReport r = eng::writeStoryboard(app, {}, {crash, calm}, board.string());
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_FALSE(r.runs[0].completed);
    EXPECT_NE(r.runs[0].error.find("crashed"), std::string::npos) << r.runs[0].error;
    EXPECT_EQ(names(r.runs[0].pictures), (std::vector<std::string>{"0001-ButtonScreen.png", "0002-before.png"}));
    EXPECT_TRUE(r.runs[1].completed) << r.runs[1].error;
    EXPECT_EQ(r.chaptersFinished(), 1u);
    // Two from the crashed chapter, and the first screen plus "calm" from the other.
    EXPECT_EQ(r.pictureCount(), 4u);
    EXPECT_FALSE(r.contactSheet.empty());
}

TEST_F(Storyboard, ARunAgainReplacesTheOldPictures) {
    std::string script = writeText("one.txt", "wait 0.2\nshot a\nshot b\n");
    ButtonApplication app;
    fs::path board = dir_ / "board";
    eng::writeStoryboard(app, {}, {script}, board.string());
    // The same file name leads to the same folder on the board, now with no shots to take.
    writeText("one.txt", "wait 0.2\n");
    eng::StoryboardReport r = eng::writeStoryboard(app, {}, {script}, board.string());
    EXPECT_EQ(names(r.runs[0].pictures), (std::vector<std::string>{"0001-ButtonScreen.png"}));
    // Looks on the disk itself, since the report could leave out a picture that is still lying
    // there.
    EXPECT_FALSE(fs::exists(board / "one" / "0002-a.png"));
}

TEST_F(Storyboard, TheGamesScriptsArePlayedInStoryOrderChapterTenLast) {
    for (const char* name : {"chapter10.txt", "chapter2.txt", "chapter1.txt", "chapter9.txt", "notes.md"})
        writeText(name, "wait 0.1\n");
    // The scripts folder is a setting shared by the whole process. It is copied here and put back
    // below, or later tests would look into a deleted folder.
    std::string before = eng::AppIdentity::playScriptsDir();
    eng::AppIdentity::setPlayScriptsDir(dir_.string());
    std::vector<std::string> found = names(eng::findPlaythroughScripts());
    eng::AppIdentity::setPlayScriptsDir(before);
    // Numbers are compared as numbers: by plain text order chapter10.txt would come before
    // chapter2.txt. The .md file is not a script and is passed over.
    EXPECT_EQ(found, (std::vector<std::string>{"chapter1.txt", "chapter2.txt", "chapter9.txt", "chapter10.txt"}));
}

TEST_F(Storyboard, WithoutScriptsTheGamePlaysFromLaunch) {
    ButtonApplication app;
    // An empty list of scripts still makes one run, with its picture and a contact sheet.
    eng::StoryboardReport r = eng::writeStoryboard(app, {}, {}, (dir_ / "board").string(), 1.0);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].name, "launch");
    EXPECT_TRUE(r.runs[0].completed);
    EXPECT_EQ(r.chaptersFinished(), 0u);  // no chapter script was played
    EXPECT_EQ(names(r.runs[0].pictures), (std::vector<std::string>{"0001-ButtonScreen.png"}));
    EXPECT_FALSE(r.contactSheet.empty());
}

}  // namespace

namespace {

// The program itself, as `make play` runs it on a machine without a display.
TEST_F(Storyboard, PlayWithoutADisplayWritesTheStoryboardOfTheGame) {
    std::string bin = std::string(PELORA_BINARY_DIR) + "/pelora";
    ASSERT_TRUE(fs::exists(bin)) << bin;
    std::string script = writeText("opening.txt", "wait 1.0\nshot early\n");
    fs::path board = dir_ / "board";
    std::string out;
    // Both have to go, since either one can name a display for the program to open.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    int status = wintest::runProgram({bin, "--play", "--script", script, "--shots", board.string()}, &out);
    EXPECT_EQ(status, 0) << out;
    // One picture per switch and shot: the shot hooks are installed once.
    std::vector<std::string> pictures;
    // The folder also holds more than pictures, such as the event log, hence the filter.
    for (const auto& e : fs::directory_iterator(board / "opening"))
        if (e.path().extension() == ".png") pictures.push_back(e.path().filename().string());
    // A directory is listed in no particular order; the zero-padded numbers make name order the
    // order of the pictures.
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(pictures, (std::vector<std::string>{"0001-Policy.png", "0002-Splash.png", "0003-early.png"}));
    EXPECT_TRUE(fs::exists(board / "contact-sheet.png"));
    EXPECT_NE(out.find("storyboard in " + board.string()), std::string::npos) << out;
    EXPECT_NE(out.find("1 of 1 chapter scripts finished"), std::string::npos) << out;
}

}  // namespace
