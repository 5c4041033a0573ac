/*
 * Follows pictures from a resource name to a shared texture, on to premultiplied pixels, and out
 * of the cache again. Loading gives the size at once, while pixels are decoded on the first
 * pixels() call, by the frame that draws them, or on background threads after a frame. Removed
 * textures can leave their decoded pixels in a store with a byte budget, and a later load of the
 * unchanged file takes them over. The cache is shared state, so tests that change its budget or
 * its decode-ahead switch put them back at the end. The last two tests build textures straight
 * from memory, without the cache.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;
using asset_test::pngOf;
using asset_test::recorded;
using asset_test::solidImage;

namespace {

// Gives each test a few small one-colour PNGs whose sizes differ, so a width alone tells which was
// loaded, and one file that can't be read.
class TextureCacheTest : public asset_test::EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        root.write("red.png", pngOf(solidImage(4, 2, 255, 0, 0)));
        root.write("misc/home.png", pngOf(solidImage(6, 3, 0, 0, 255, 128)));
        root.write("misc/big.png", pngOf(solidImage(30, 20, 0, 255, 0)));
        // The eight signature bytes of a PNG followed by eleven bytes of text, 19 in all: it looks
        // like a PNG at first, but no header follows.
        root.write("broken.png", std::string("\x89PNG\r\n\x1a\n not really", 19));
        // Makes "home.png" and "misc/home.png" two names for one file, which the sharing tests
        // rely on.
        FileUtils::get().addSearchPath("misc");
    }
    TextureCache& cache() { return TextureCache::get(); }
};

TEST_F(TextureCacheTest, LoadsOnceAndSharesByResolvedFile) {
    Texture* a = cache().addImage("red.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache().addImage("red.png"), a);
    EXPECT_EQ(a->width(), 4);
    EXPECT_EQ(a->height(), 2);
    Texture* h1 = cache().addImage("home.png");
    Texture* h2 = cache().addImage("misc/home.png");
    EXPECT_EQ(h1, h2) << "two names of one file share a texture";
    EXPECT_EQ(cache().size(), 2u);
    // Lookup by key resolves names too: the texture was first loaded as "home.png" and is found
    // under its longer name.
    EXPECT_EQ(cache().getTextureForKey("misc/home.png"), h1);
    // Pixels are premultiplied: blue at half alpha holds 128 * 255 / 255 in blue.
    const auto& px = h1->pixels();
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 128);
    EXPECT_EQ(px[3], 128);
    EXPECT_TRUE(MissingAssets::entries().empty());
}

TEST_F(TextureCacheTest, MissingOrUndecodableFilesAreRecordedAndGiveNull) {
    EXPECT_EQ(cache().addImage("nothere.png"), nullptr);
    EXPECT_TRUE(recorded("file", "nothere.png"));
    // Without a readable header there is no size to give, so this fails at load, unlike a picture
    // whose header is sound and whose rows are damaged.
    EXPECT_EQ(cache().addImage("broken.png"), nullptr);
    EXPECT_TRUE(recorded("file", "broken.png"));
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_EQ(cache().getTextureForKey("nothere2.png"), nullptr);
    EXPECT_FALSE(recorded("file", "nothere2.png")) << "looking into the cache records nothing";
}

TEST_F(TextureCacheTest, PicturesDecodeWhenFirstAskedForTheirPixels) {
    Texture* t = cache().addImage("misc/big.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 30) << "the size comes from the header at once";
    EXPECT_FALSE(t->isDecoded());
    // Byte 1 is the green of the first pixel. This call is what triggers the decoding checked on
    // the next line.
    EXPECT_EQ(t->pixels()[1], 255);
    EXPECT_TRUE(t->isDecoded());
    EXPECT_TRUE(t->isOpaque());
}

TEST_F(TextureCacheTest, APictureWhoseRowsAreDamagedShowsNothingAndIsRecordedWhenDrawn) {
    std::vector<uint8_t> png = pngOf(solidImage(16, 16, 9, 9, 9));
    // Leaves the first half, with the header, and the last 12 bytes, which are the PNG's closing
    // chunk, as they were. The damage therefore shows only when the rows are decoded.
    for (size_t i = png.size() / 2; i < png.size() - 12; ++i) png[i] ^= 0x5A;  // the pixel data
    root.write("damaged.png", png);
    Texture* t = cache().addImage("damaged.png");
    ASSERT_NE(t, nullptr) << "the header is sound";
    // Loading has read only the header, so nothing is known to be wrong yet. The record appears
    // after the pixels() calls below.
    EXPECT_FALSE(recorded("file", "damaged.png"));
    // A failed decode still gives a buffer of the full size, 1024 zero bytes, so code that draws
    // it can index it as usual.
    EXPECT_EQ(t->pixels().size(), 16u * 16u * 4u);
    EXPECT_FALSE(t->isOpaque());
    for (uint8_t b : t->pixels()) ASSERT_EQ(b, 0);
    EXPECT_TRUE(recorded("file", "damaged.png"));
}

TEST_F(TextureCacheTest, ARemovedPictureComesBackWithoutDecodingUnlessItsFileChanged) {
    Texture* first = cache().addImage("misc/big.png");
    ASSERT_NE(first, nullptr);
    first->pixels();
    // Taken before the removal, because the test holds no reference of its own to first and must
    // not use it afterwards.
    auto pixels = first->decodedPixels();
    cache().removeAllTextures();
    // big.png decodes to 30 * 20 * 4 = 2400 bytes, and they must now be counted in the kept store.
    EXPECT_GE(cache().keptBytes(), 30u * 20u * 4u);
    Texture* again = cache().addImage("misc/big.png");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isDecoded()) << "the kept pixels are taken over";
    EXPECT_EQ(again->decodedPixels(), pixels);

    // A picture never drawn keeps nothing; one whose file changed decodes the new file.
    cache().removeAllTextures();
    // The same name and size but red instead of green, so taking over the old kept pixels would
    // show in the checks of bytes 0 and 1.
    root.write("misc/big.png", pngOf(solidImage(30, 20, 255, 0, 0, 255)));
    Texture* changed = cache().addImage("misc/big.png");
    ASSERT_NE(changed, nullptr);
    EXPECT_FALSE(changed->isDecoded());
    EXPECT_EQ(changed->pixels()[0], 255);
    EXPECT_EQ(changed->pixels()[1], 0);
}

// Once something draws, a frame decodes the pictures it shows, all of them reported as
// before; the others loaded with them wait for that frame and then decode in the
// background, so that they are ready when shown.
TEST_F(TextureCacheTest, AFrameDecodesItsPicturesAndTheOthersLoadedWithThemDecodeAfterIt) {
    std::vector<uint8_t> png = pngOf(solidImage(16, 16, 9, 9, 9));
    for (size_t i = png.size() / 2; i < png.size() - 12; ++i) png[i] ^= 0x5A;  // the pixel data
    root.write("damaged.png", png);
    Renderer r(40, 30);
    // The design size equals the renderer's pixel size, so one design unit is one pixel.
    r.setDesignSize({40, 30});
    // Decoding ahead is on once a renderer exists. The rest of the test depends on it, hence the
    // assert.
    ASSERT_TRUE(cache().decodeAhead());
    Node* stage = Node::create();
    // Keeps the scene alive through the render and the wait; the release near the end balances it.
    stage->retain();
    Sprite* shown = Sprite::create("big.png");
    // Puts the picture's corner at the origin, so it covers 30 by 20 of the 40 by 30 frame and the
    // pixel read at (25, 25) falls inside it.
    shown->setAnchorPoint({0, 0});
    stage->addChild(shown);
    Sprite* broken = Sprite::create("damaged.png");
    stage->addChild(broken);
    Sprite* hidden = Sprite::create("red.png");
    // An invisible sprite isn't drawn, so the frame doesn't need red.png, which is left for the
    // background threads.
    hidden->setVisible(false);
    stage->addChild(hidden);
    for (Sprite* s : {shown, broken, hidden}) ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(cache().loadedNotStarted(), 3u);
    EXPECT_FALSE(hidden->getTexture()->isReady()) << "nothing decodes before a frame is painted";

    r.render(stage);
    EXPECT_TRUE(shown->getTexture()->isDecoded());
    EXPECT_EQ(r.pixelAt(25, 25)[1], 255) << "the frame shows the picture it decoded";
    EXPECT_TRUE(recorded("file", "damaged.png")) << "a damaged picture is reported by the frame that draws it";
    EXPECT_FALSE(recorded("file", "red.png"));
    // Rendering leaves none waiting: the two drawn pictures were decoded by the frame, and the
    // hidden one has been handed on.
    EXPECT_EQ(cache().loadedNotStarted(), 0u);
    // Not timed: the background threads get there in the end.
    for (int i = 0; i < 20000 && !hidden->getTexture()->isReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait allows 20000 sleeps of at least 1 ms, so a failure here means 20 seconds or more
    // went by.
    EXPECT_TRUE(hidden->getTexture()->isReady());
    // Background work only makes the pixels ready. The texture counts as decoded once pixels()
    // asks for them, as the next line does.
    EXPECT_FALSE(hidden->getTexture()->isDecoded()) << "ready, but not yet asked for";
    EXPECT_EQ(hidden->getTexture()->pixels()[0], 255);
    EXPECT_FALSE(recorded("file", "red.png"));
    stage->release();
    cache().setDecodeAhead(false);
}

TEST_F(TextureCacheTest, KeptPicturesStayWithinTheBudgetLeastRecentlyUsedFirst) {
    // red.png needs 4 * 2 * 4 = 32 bytes and big.png 2400. Together that is 2432, over the budget
    // of 2416, though either fits alone.
    cache().setKeptBudget(30 * 20 * 4 + 16);  // room for big.png, not for both
    for (const char* name : {"red.png", "misc/big.png"}) {
        Texture* t = cache().addImage(name);
        ASSERT_NE(t, nullptr);
        t->pixels();
        // Removing inside the loop fixes the order of keeping: red.png goes in first, so it is the
        // one to give way when big.png arrives.
        cache().removeAllTextures();
    }
    EXPECT_LE(cache().keptBytes(), 30u * 20u * 4u + 16u);
    EXPECT_TRUE(cache().addImage("misc/big.png")->isDecoded()) << "the last one kept";
    EXPECT_FALSE(cache().addImage("red.png")->isDecoded()) << "the older one made room";
    // The budget belongs to the shared cache, so the default is restored for later tests.
    cache().setKeptBudget(TextureCache::kKeptBudget);
    cache().dropKept();
}

TEST_F(TextureCacheTest, RemoveAllDropsEverythingButSpritesKeepTheirPicture) {
    Sprite* s = Sprite::create("red.png");
    s->retain();
    cache().addImage("home.png");
    ASSERT_EQ(cache().size(), 2u);
    cache().removeAllTextures();
    EXPECT_EQ(cache().size(), 0u);
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getTexture()->width(), 4);
    // The cache's reference is gone and no auto-release pool holds another, which leaves the
    // sprite's own.
    EXPECT_EQ(s->getTexture()->refCount(), 1u) << "only the sprite holds it now";
    // A new request loads again.
    EXPECT_NE(cache().addImage("red.png"), nullptr);
    EXPECT_EQ(cache().size(), 1u);
    s->release();
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsOnlyTexturesSomethingElseHolds) {
    Sprite* used = Sprite::create("home.png");
    used->retain();
    cache().addImage("red.png");
    cache().addImage("big.png");
    // Lets go of whatever the pool still holds, so that the sprite's reference to home.png is the
    // one that decides below.
    AutoreleasePool::instance().drain();
    ASSERT_EQ(cache().size(), 3u);
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().getTextureForKey("home.png"), used->getTexture());
    EXPECT_EQ(cache().getTextureForKey("red.png"), nullptr);
    // Frees the sprite and with it the last outside hold on home.png, so the next sweep removes
    // that too.
    used->release();
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().size(), 0u);
}

// Unlike the test above, the pool is not drained before the sweep.
TEST_F(TextureCacheTest, TexturesLoadedThisFrameAreUnusedWhenNothingHoldsThem) {
    // The cache's own texture must not look used because of the frame's auto-release pool.
    cache().addImage("red.png");
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().size(), 0u);
}

TEST_F(TextureCacheTest, SpriteSizeFollowsItsPictureAndTextureRect) {
    Sprite* s = Sprite::create("big.png");
    EXPECT_EQ(s->getContentSize(), (Size{30, 20}));
    EXPECT_EQ(s->getTextureRect(), (Rect{0, 0, 30, 20}));
    EXPECT_EQ(s->getFileName(), "big.png");
    s->setTextureRect({5, 5, 10, 4});
    EXPECT_EQ(s->getContentSize(), (Size{10, 4}));
    // A new picture resets the rect to the whole of it: the earlier {5, 5, 10, 4} would not even
    // fit inside 4 by 2.
    s->setTexture("red.png");
    EXPECT_EQ(s->getContentSize(), (Size{4, 2}));
    EXPECT_EQ(s->getTextureRect(), (Rect{0, 0, 4, 2}));
    EXPECT_EQ(s->getFileName(), "red.png");

    Sprite* missing = Sprite::create("nope/ghost.png");
    // A missing picture still gives a sprite, of size zero and without a texture, so callers can
    // go on using it.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_EQ(missing->getContentSize(), (Size{0, 0}));
    EXPECT_TRUE(recorded("file", "nope/ghost.png"));
    s->setTexture("nope/ghost.png");
    EXPECT_EQ(s->getTexture(), nullptr) << "a missing picture replaces the old one with nothing";
}

TEST(Texture, PremultipliesAndRefusesAbsurdSizes) {
    // The second pixel's alpha 51 is a fifth of 255, so 200, 100 and 50 become exactly 40, 20 and
    // 10 with no rounding involved.
    uint8_t px[8] = {200, 100, 50, 255, 200, 100, 50, 51};
    Texture* t = Texture::newFromRGBA(2, 1, px, "t");
    ASSERT_NE(t, nullptr);
    const auto& p = t->pixels();
    EXPECT_EQ((std::vector<uint8_t>(p.begin(), p.begin() + 4)), (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ((std::vector<uint8_t>(p.begin() + 4, p.end())), (std::vector<uint8_t>{40, 20, 10, 51}));
    t->release();
    EXPECT_EQ(Texture::newFromRGBA(0, 4, px), nullptr);
    // px holds just two pixels, so the size must be refused before any of it is read.
    EXPECT_EQ(Texture::newFromRGBA(Texture::kMaxSide + 1, 1, px), nullptr);
    EXPECT_EQ(Texture::newFromRGBA(1, 1, nullptr), nullptr);
    Engine::reset();
}

TEST(Texture, AdoptedBufferIsPremultipliedInPlaceAcrossOpaqueRuns) {
    // 29 pixels: an opaque run of eight, one with a translucent pixel, a clear one (its
    // colours set) and a tail with a translucent pixel, so every path of the in-place
    // loop is taken.
    const int n = 29;
    std::vector<uint8_t> straight(n * 4);
    for (int i = 0; i < n; ++i) {
        // In groups of eight: 0 to 7 opaque, 8 to 15 mixed because of pixel 11, 16 to 23 clear,
        // and 24 to 28 a short tail with pixel 27 translucent.
        uint8_t a = (i == 11) ? 128 : (i >= 16 && i < 24) ? 0 : (i == 27) ? 60 : 255;
        straight[4 * i + 0] = uint8_t(10 * i);
        straight[4 * i + 1] = 250;
        straight[4 * i + 2] = uint8_t(255 - i);
        straight[4 * i + 3] = a;
    }
    Texture* copied = Texture::newFromRGBA(n, 1, straight.data());
    // Adopting takes the buffer over, so it gets a copy and straight stays intact for the expected
    // values below.
    std::vector<uint8_t> buffer = straight;
    Texture* adopted = Texture::adoptRGBA(n, 1, std::move(buffer));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->pixels(), copied->pixels());
    for (int i = 0; i < n; ++i) {
        // The expected value rounds to nearest. Green 250 at alpha 60 gives (15000 + 127) / 255 =
        // 59, where plain division would give 58.
        unsigned a = straight[4 * i + 3];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(adopted->pixels()[4 * i + c], (straight[4 * i + c] * a + 127) / 255) << i << "," << c;
        EXPECT_EQ(adopted->pixels()[4 * i + 3], a);
    }
    EXPECT_FALSE(adopted->isOpaque());
    // 29 pixels need 116 bytes, so a 12-byte buffer is refused rather than read past its end.
    std::vector<uint8_t> wrongSize(12);
    EXPECT_EQ(Texture::adoptRGBA(n, 1, std::move(wrongSize)), nullptr);
    copied->release();
    adopted->release();
    Engine::reset();
}

}  // namespace
