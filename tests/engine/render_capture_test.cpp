/*
 * Checks the way from a rendered frame to a PNG and back. Asking for a capture completes nothing
 * yet: the next pass of the main loop does, so tests ask, run a frame and then read the result.
 * The encoder tests start from raw premultiplied pixels and check the output with zlib as well as
 * with the engine's own decoder. The last tests cover the pictures a headless run writes. The
 * Director, texture cache, file settings and runner hooks outlive a single call, which is why some
 * steps clear them.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/render/Capture.h"
#include "engine/render/FramePng.h"
#include "engine/render/Renderer.h"
#include "engine/backend/headless/Shots.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;

namespace {

Sprite* solidSprite(int w, int h, uint8_t r, uint8_t g, uint8_t b, Vec2 pos) {
    auto img = asset_test::solidImage(w, h, r, g, b);
    Sprite* s = Sprite::createWithTexture(Texture::createFromRGBA(w, h, img.rgba.data()));
    s->setPosition(pos);
    return s;
}

// Uses EXPECT because ASSERT needs a function that returns void. After a failure the caller goes
// on with whatever the image holds, in a test already marked as failed.
Image readPng(const std::string& path) {
    std::vector<uint8_t> data;
    Image img;
    EXPECT_TRUE(FileUtils::readFile(path, data)) << path;
    EXPECT_TRUE(ImageCodec::decodePng(data.data(), data.size(), img)) << path;
    return img;
}

// Puts a red and a green square on a 64 by 64 design shown in a 96 by 64 frame. Widths are
// stretched by 1.5 and heights are not, so mixing up design and frame sizes shows in the pictures.
class CaptureTest : public asset_test::EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        Director& d = Director::get();
        d.setDesignResolution({64, 64});
        d.setFrameSize({96, 64});  // the frame need not have the design's shape
        scene = Scene::create();
        scene->addChild(solidSprite(16, 16, 255, 0, 0, {20, 20}));
        hideMe = solidSprite(8, 8, 0, 255, 0, {48, 48});
        scene->addChild(hideMe);
        d.runWithScene(scene);
    }
    void frame() { Director::get().mainLoop(1.f / 30.f); }

    Scene* scene = nullptr;
    Sprite* hideMe = nullptr;
    // The count reveals a completion that comes early, twice or not at all, which the other two
    // fields could not.
    struct Result {
        int calls = 0;
        bool ok = false;
        std::string path;
    } result;
    CaptureCallback callback() {
        return [this](bool ok, const std::string& path) {
            ++result.calls;
            result.ok = ok;
            result.path = path;
        };
    }
};

TEST_F(CaptureTest, CaptureWritesTheNextFrameIntoTheWritableDirectory) {
    captureScreen(callback(), "GalleryImageName.png");
    // What the capturing code does after asking still shows in the picture.
    hideMe->setVisible(false);
    EXPECT_EQ(result.calls, 0) << "the completion comes with the next frame";
    frame();
    ASSERT_EQ(result.calls, 1);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.path, FileUtils::get().getWritablePath() + "GalleryImageName.png");

    Image shot = readPng(result.path);
    EXPECT_EQ(shot.width, 96);
    EXPECT_EQ(shot.height, 64);
    Renderer expected(96, 64);
    expected.renderRunningScene();
    EXPECT_EQ(shot.rgba, expected.toImage().rgba);
    // Red lands at its stretched place, the hidden sprite is absent.
    auto at = [&](int x, int y) { return &shot.rgba[(size_t(y) * 96 + x) * 4]; };
    // Scene y runs up and rows run down: (20, 20) lands at x = 20 * 96 / 64 = 30 in row 64 - 20 =
    // 44, and the green square's (48, 48) at x = 72 in row 16.
    EXPECT_EQ(at(30, 44)[0], 255);
    EXPECT_EQ(at(72, 16)[1], 0);
    frame();
    EXPECT_EQ(result.calls, 1) << "one capture, one completion";
}

TEST_F(CaptureTest, ASecondCaptureIsSeenByTheNextSpriteOfThatFile) {
    captureScreen(callback(), "GalleryImageName.png");
    frame();
    ASSERT_TRUE(result.ok);
    Sprite* photo1 = Sprite::create(result.path);
    ASSERT_NE(photo1->getTexture(), nullptr);
    EXPECT_EQ(photo1->getContentSize(), (Size{96, 64}));
    const uint8_t* before = &photo1->getTexture()->pixels()[(size_t(16) * 96 + 72) * 4];
    EXPECT_EQ(before[1], 255) << "the green sprite is in the first picture";

    hideMe->setVisible(false);
    captureScreen(callback(), "GalleryImageName.png");
    frame();
    ASSERT_TRUE(result.ok);
    Sprite* photo2 = Sprite::create(result.path);
    ASSERT_NE(photo2->getTexture(), nullptr);
    const uint8_t* after = &photo2->getTexture()->pixels()[(size_t(16) * 96 + 72) * 4];
    EXPECT_EQ(after[1], 0) << "a stale cached picture would still show the green sprite";
}

TEST_F(CaptureTest, TheNextSpriteOfTheFileTakesTheCapturedPixelsUntilTheFileChanges) {
    captureScreen(callback(), "GalleryImageName.png");
    frame();
    ASSERT_TRUE(result.ok);
    Sprite* photo = Sprite::create(result.path);
    ASSERT_NE(photo->getTexture(), nullptr);
    EXPECT_TRUE(photo->getTexture()->isDecoded()) << "taken from memory, not read back";
    // What a texture decoded from the file holds.
    Image file = readPng(result.path);
    // Built from the pixels read back from disk. The kept pixels and the opaque flag must agree
    // with it, or a photo would change its look depending on where its pixels came from.
    Texture* decoded = Texture::createFromRGBA(file.width, file.height, file.rgba.data());
    EXPECT_TRUE(photo->getTexture()->pixels() == decoded->pixels());
    EXPECT_EQ(photo->getTexture()->isOpaque(), decoded->isOpaque());

    // Another picture written over the file by someone else: the file is what shows.
    TextureCache::get().removeAllTextures();
    // The cache was emptied above, so the next sprite cannot get its old texture there. The new
    // picture is as large as the capture, so its dimensions do not give the change away.
    auto blue = asset_test::solidImage(96, 64, 0, 0, 255);
    std::vector<uint8_t> png = asset_test::pngOf(blue);
    ASSERT_TRUE(FileUtils::writeFileAtomically(result.path, png.data(), png.size()));
    Sprite* again = Sprite::create(result.path);
    ASSERT_NE(again->getTexture(), nullptr);
    EXPECT_EQ(again->getTexture()->pixels()[2], 255) << "the new file, not the kept capture";
}

TEST_F(CaptureTest, NamesOutsideTheWritableDirectoryFail) {
    std::string outside = root / "escaped.png";
    captureScreen(callback(), "../escaped.png");
    // A refused name still completes with the next frame, with ok false and an empty path, so the
    // asking code is not left waiting.
    frame();
    ASSERT_EQ(result.calls, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, "");
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(root / "data/../escaped.png"));
}

TEST_F(CaptureTest, AnUnwritableDirectoryFails) {
    captureScreen(callback(), "no/such/folder/shot.png");
    frame();
    ASSERT_EQ(result.calls, 1);
    EXPECT_FALSE(result.ok);
}

TEST_F(CaptureTest, ATransitionShowsItsSceneUnderTheCover) {
    Scene* next = Scene::create();
    next->addChild(solidSprite(64, 64, 0, 0, 255, {32, 32}));
    Director::get().replaceScene(TransitionFade::create(1.0f, next));
    // 21 frames are 0.7 s of the 1 s fade. The cover is then lifting but not gone, so blue must
    // lie strictly between 0 and 255.
    for (int i = 0; i < 21; ++i) frame();  // past the middle: the incoming scene fades in
    ASSERT_TRUE(Director::get().isInTransition());
    Renderer r(64, 64);
    r.renderRunningScene();
    const uint8_t* p = r.pixelAt(32, 32);
    EXPECT_EQ(p[0], 0);
    EXPECT_GT(p[2], 0) << "the incoming blue scene shows";
    EXPECT_LT(p[2], 255) << "under a part-opaque black cover";
}

// --- the photo's encoding -------------------------------------------------------------------

// Checks every chunk's CRC, inflates the IDAT stream with zlib (which checks its Adler-32)
// and answers the rows (filter byte first), empty on any fault.
std::vector<uint8_t> inflatedRows(const std::vector<uint8_t>& png, int width, int height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return {};
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    std::vector<uint8_t> idat;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, n bytes of data and a 4-byte CRC, 12 + n in all.
    // Both size checks come before the bytes they cover are read.
    for (size_t at = 8; at < png.size();) {
        if (at + 12 > png.size()) return {};
        size_t n = be32(at);
        if (at + 12 + n > png.size()) return {};
        // The CRC covers the type and the data but not the length, hence n + 4 bytes from at + 4.
        if (crc32(0L, png.data() + at + 4, uInt(n + 4)) != be32(at + 8 + n)) return {};
        std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        if (type == "IDAT") idat.insert(idat.end(), png.begin() + long(at) + 8, png.begin() + long(at + 8 + n));
        // The end chunk has to close the file exactly; a picture cut short, or one with stray
        // bytes after it, gives an empty answer.
        if (type == "IEND") ended = at + 12 + n == png.size();
        at += 12 + n;
    }
    if (!ended) return {};
    // A row is a filter byte and 4 bytes a pixel. The spare byte lets a stream one byte too long
    // come back with a wrong size, which the callers compare: for 1 by 1 the right answer fills 5
    // of the 6 bytes.
    std::vector<uint8_t> rows(size_t(height) * (size_t(width) * 4 + 1) + 1);
    uLongf got = uLongf(rows.size());
    if (uncompress(rows.data(), &got, idat.data(), uLong(idat.size())) != Z_OK) return {};
    rows.resize(got);
    return rows;
}

// A premultiplied frame of every kind of pixel: opaque, clear (with colour bytes left in,
// which a straight picture keeps) and part-transparent, with runs and noise, and rows
// wholly opaque.
std::vector<uint8_t> mixedFrame(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(size_t(width) * height * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        bool opaqueRow = (i / 4 / size_t(width)) % 5 == 2;  // whole rows of it too
        // Of eight kinds, 0 to 3 are opaque, 4 is clear and 5 to 7 take a random alpha, so about
        // half of the pixels drawn outside the opaque rows are opaque.
        unsigned kind = opaqueRow ? 0 : rng() % 8, a = kind < 4 ? 255 : kind == 4 ? 0 : rng() % 256;
        if ((i / 4) % 7 == 3 && i >= 4) {
            std::memcpy(&px[i], &px[i - 4], 4);  // runs, which deflate finds
            continue;
        }
        // Premultiplied colour cannot exceed its alpha: with a = 100 each channel is 0 to 100.
        // Clear pixels take any byte instead.
        for (int c = 0; c < 3; ++c) px[i + c] = uint8_t(a == 0 ? rng() % 256 : rng() % (a + 1));
        px[i + 3] = uint8_t(a);
    }
    return px;
}

using FramePng = asset_test::EngineStateTest;

TEST_F(FramePng, ThePictureIsTheFramesStraightColoursAndTheTextureIsWhatDecodingGives) {
    struct Case {
        int width, height;
    };
    // One row, one column, fewer rows than a band, rows that do not share out evenly, a
    // band smaller than deflate's window (the dictionary spans bands), and a whole frame.
    for (Case c : {Case{1, 1}, Case{1, 40}, Case{5, 31}, Case{37, 333}, Case{3, 700}, Case{960, 640}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> frame = mixedFrame(c.width, c.height, unsigned(c.width * 1000 + c.height));
        Renderer r(c.width, c.height);
        std::memcpy(r.pixels(), frame.data(), frame.size());
        Image straight = r.toImage();

        std::vector<uint8_t> png;
        ASSERT_TRUE(encodeFramePng(frame.data(), c.width, c.height, png));
        std::vector<uint8_t> rows = inflatedRows(png, c.width, c.height);
        ASSERT_EQ(rows.size(), size_t(c.height) * (size_t(c.width) * 4 + 1)) << "a valid stream of every row";
        Image back;
        std::string why;
        ASSERT_TRUE(ImageCodec::decodePng(png.data(), png.size(), back, &why)) << why;
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_TRUE(back.rgba == straight.rgba);

        std::vector<uint8_t> again;
        ASSERT_TRUE(encodeFramePng(frame.data(), c.width, c.height, again));
        EXPECT_TRUE(again == png) << "the same frame gives the same bytes";

        // In place: the same bytes, and the frame becomes the texture decoding them gives.
        std::vector<uint8_t> texture = frame, same;
        // Starts as the wrong answer, so the call has to set it. The check at the end needs a
        // pixel that is not opaque in each frame; for 1 by 1 that hangs on the seed, so take care
        // when changing the seed or mixedFrame.
        bool opaque = true;
        ASSERT_TRUE(encodeFramePngInPlace(texture.data(), c.width, c.height, same, opaque));
        EXPECT_TRUE(same == png) << "in place: the same bytes";
        Texture* expected = Texture::createFromRGBA(c.width, c.height, back.rgba.data());
        EXPECT_TRUE(std::equal(texture.begin(), texture.end(), expected->pixels().begin(), expected->pixels().end()));
        EXPECT_FALSE(opaque);
    }
}

TEST_F(FramePng, AnOpaqueFrameGivesItsOwnBytesAsTheTextureAndCompressesWell) {
    Renderer r(960, 640);
    r.clear(40, 200, 120, 255);
    // These are 2,457,600 bytes of pixels, so the limit of 40,000 below asks for better than 61 to
    // 1.
    std::vector<uint8_t> png, texture(r.pixels(), r.pixels() + size_t(960) * 640 * 4);
    bool opaque = false;
    ASSERT_TRUE(encodeFramePngInPlace(texture.data(), 960, 640, png, opaque));
    EXPECT_TRUE(opaque);
    EXPECT_EQ(std::memcmp(texture.data(), r.pixels(), texture.size()), 0);
    EXPECT_LT(png.size(), size_t(40000)) << "one colour: every band is all matches";
    EXPECT_EQ(inflatedRows(png, 960, 640).size(), size_t(640) * (960 * 4 + 1));
    Image back;
    ASSERT_TRUE(ImageCodec::decodePng(png.data(), png.size(), back));
    EXPECT_TRUE(back.rgba == r.toImage().rgba);
}

TEST_F(FramePng, ABadSizeIsRefused) {
    // The output starts with bytes in it, so the first refusal also shows that it is emptied. The
    // pixel buffer holds just 4 pixels, so the too wide size must be refused before any are read.
    std::vector<uint8_t> png{1, 2, 3}, px(16, 255);
    EXPECT_FALSE(encodeFramePng(px.data(), 0, 4, png));
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(encodeFramePng(px.data(), 2, -1, png));
    EXPECT_FALSE(encodeFramePng(nullptr, 2, 2, png));
    EXPECT_FALSE(encodeFramePng(px.data(), Texture::kMaxSide + 1, 1, png));
}

// --- --shots ---------------------------------------------------------------------------------

TEST(Shots, FileNamesAreNumberedAndClean) {
    EXPECT_EQ(shotFileName(1, "MainMenu"), "0001-MainMenu.png");
    EXPECT_EQ(shotFileName(42, "../a b/c"), "0042-.._a_b_c.png");
    EXPECT_EQ(shotFileName(3, ""), "0003-shot.png");
    // Four digits are a minimum: 12345 and its dash take 6 characters, the name is cut from 100 to
    // 64, and the ending adds 4, which makes 74.
    EXPECT_EQ(shotFileName(12345, std::string(100, 'x')).size(), 6 + 64 + 4);
}

TEST(Shots, ARunWritesAFrameAtEverySceneSwitchAndShotCommand) {
    asset_test::TempDir dir;
    // The hooks are shared, so old ones are removed first. The shot hooks go in before the runner
    // starts, so that the first scene is written too.
    RunnerHooks::shared().clear();
    installShotHooks(RunnerHooks::shared());
    RunnerOptions opts;
    opts.shotsDir = dir / "shots";
    opts.dataDir = dir / "data";
    {
        HeadlessRunner run(opts);
        ASSERT_TRUE(run.start([] {
            Director::get().setDesignResolution({960, 640});
            Scene* s = Scene::create();
            s->addChild(solidSprite(100, 100, 255, 0, 0, {480, 320}));
            Director::get().runWithScene(s);
        }));
        // The first scene gives picture 0001, the script's shot command 0002 and the replacing
        // scene 0003: switches and commands share one count.
        run.step(2);
        std::string error;
        ASSERT_TRUE(run.runScript("wait 0.1\nshot after-wait\n", error)) << error;
        Scene* second = Scene::create();
        Director::get().replaceScene(second);
        run.step(3);
    }
    // Comes after the block has ended the runner. No fixture undoes this test's changes, so the
    // hooks and file settings are reset here.
    RunnerHooks::shared().clear();
    FileUtils::reset();
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir / "shots")) names.push_back(e.path().filename().string());
    // A directory is listed in no set order; the padded numbers make sorting by name the order of
    // writing.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"0001-Scene.png", "0002-after-wait.png", "0003-Scene.png"}));
    Image first = readPng(dir / "shots/0001-Scene.png");
    EXPECT_EQ(first.width, 960);
    EXPECT_EQ(first.height, 640);
    EXPECT_EQ(first.rgba[(size_t(320) * 960 + 480) * 4], 255) << "the red square is in the middle";
    Image last = readPng(dir / "shots/0003-Scene.png");
    EXPECT_EQ(last.rgba[(size_t(320) * 960 + 480) * 4], 0) << "the second scene is empty";
}

}  // namespace
