// Dirty regions and row bands: after any change to a scene, a renderer that repaints only
// what changed, over worker threads, holds the same bytes as one that repaints the whole
// frame on one thread; a render in which nothing changed writes no pixel.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;

namespace {

// A picture with soft edges and see-through parts, so blending and sampling both show.
Texture* picture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Image img = asset_test::solidImage(w, h, r, g, b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(p[0] ^ (x * 7 + y * 3));
            p[3] = uint8_t(x < 3 || y < 3 ? 0 : x > w - 6 ? 120 : 255);
        }
    return Texture::createFromRGBA(w, h, img.rgba.data());
}

struct Stage {
    Node* root = Node::create();
    Sprite* back = nullptr;
    Sprite* turned = nullptr;
    Sprite* grown = nullptr;
    Sprite* plain = nullptr;
    ProgressTimer* timer = nullptr;

    Stage() {
        root->retain();
        back = Sprite::createWithTexture(Texture::createFromRGBA(
            320, 200, asset_test::solidImage(320, 200, 20, 60, 200).rgba.data()));
        back->setAnchorPoint({0, 0});
        root->addChild(back, -1);
        turned = Sprite::createWithTexture(picture(60, 40, 250, 120, 10));
        turned->setPosition(90, 120);
        turned->setRotation(33);
        root->addChild(turned);
        grown = Sprite::createWithTexture(picture(48, 48, 10, 220, 90));
        grown->setPosition(200.3f, 70.6f);
        grown->setScale(1.7f, 0.8f);
        grown->setOpacity(190);
        root->addChild(grown);
        plain = Sprite::createWithTexture(picture(40, 30, 240, 240, 240));
        plain->setPosition(260, 150);
        plain->setColor({255, 128, 64});
        root->addChild(plain);
        timer = ProgressTimer::create(Sprite::createWithTexture(picture(50, 50, 200, 30, 200)));
        timer->setPosition(40, 40);
        timer->setPercentage(30);
        root->addChild(timer);
    }
    ~Stage() { root->release(); }
};

class RenderDirtyTest : public asset_test::EngineStateTest {};

TEST_F(RenderDirtyTest, RepaintingWhatChangedGivesTheFullFrame) {
    struct Case {
        const char* name;
        std::function<void(Stage&)> change;
        bool small = true;  // the repainted part is under half the frame
    };
    const Case cases[] = {
        {"a sprite moved by a fraction of a pixel", [](Stage& s) { s.grown->setPosition(201.1f, 72.2f); }},
        {"a turned sprite turned further", [](Stage& s) { s.turned->setRotation(47); }},
        {"a sprite faded", [](Stage& s) { s.plain->setOpacity(90); }},
        {"a sprite hidden", [](Stage& s) { s.turned->setVisible(false); }},
        {"a sprite added on top", [](Stage& s) {
             Sprite* extra = Sprite::createWithTexture(picture(30, 30, 255, 255, 0));
             extra->setPosition(150, 100);
             s.root->addChild(extra, 5);
         }},
        {"a sprite removed", [](Stage& s) { s.plain->removeFromParent(); }},
        {"two far-apart changes", [](Stage& s) {
             s.turned->setPosition(20, 180);
             s.plain->setPosition(300, 10);
         }},
        {"a radial timer advanced", [](Stage& s) { s.timer->setPercentage(75); }},
        {"the background moved off the frame's corner", [](Stage& s) { s.back->setPosition(7, -5); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Renderer fast(320, 200), full(320, 200);
        for (Renderer* r : {&fast, &full}) r->setDesignSize({320, 200});
        fast.setWorkerThreads(3);
        full.setWorkerThreads(0);
        full.setDirtyRegions(false);
        fast.render(stage.root);
        c.change(stage);
        fast.render(stage.root);
        full.render(stage.root);
        ASSERT_TRUE(fast.frameChanged());
        EXPECT_EQ(std::memcmp(fast.pixels(), full.pixels(), 320 * 200 * 4), 0);
        uint64_t repainted = 0;
        for (const PixelBox& b : fast.changedBoxes()) repainted += uint64_t(b.area());
        if (c.small) {
            EXPECT_LT(repainted, 320u * 200u / 2) << "only the changed part is repainted";
        }

        // Nothing changes any more: no pixel is written and the bytes stay.
        std::vector<uint8_t> before(fast.pixels(), fast.pixels() + 320 * 200 * 4);
        fast.render(stage.root);
        EXPECT_FALSE(fast.frameChanged());
        EXPECT_EQ(fast.pixelsTouched(), 0u);
        EXPECT_EQ(std::memcmp(before.data(), fast.pixels(), before.size()), 0);
    }
}

TEST_F(RenderDirtyTest, BandsOnAnyNumberOfThreadsDrawTheSameBytes) {
    Stage stage;
    std::vector<uint8_t> first;
    for (int threads : {0, 1, 3, 7}) {
        SCOPED_TRACE(threads);
        Renderer r(960, 640);
        r.setDesignSize({320, 200});  // stretched: every sprite is resampled
        r.setWorkerThreads(threads);
        r.render(stage.root);
        std::vector<uint8_t> px(r.pixels(), r.pixels() + 960 * 640 * 4);
        if (first.empty()) first = px;
        else EXPECT_EQ(px, first);
    }
}

TEST_F(RenderDirtyTest, WritingIntoTheFrameOrClearingItRepaintsEverything) {
    Stage stage;
    Renderer r(320, 200);
    r.setDesignSize({320, 200});
    r.render(stage.root);
    std::vector<uint8_t> good(r.pixels(), r.pixels() + 320 * 200 * 4);
    std::memset(r.pixels(), 0x55, 320 * 200 * 4);
    r.invalidate();
    r.render(stage.root);
    EXPECT_EQ(std::vector<uint8_t>(r.pixels(), r.pixels() + good.size()), good);
    r.clear(9, 9, 9);
    r.render(stage.root);
    EXPECT_EQ(std::vector<uint8_t>(r.pixels(), r.pixels() + good.size()), good);
}

TEST_F(RenderDirtyTest, AFrameHandedOverIsTheOneShownAndTheNextIsPaintedWhole) {
    Stage stage;
    Renderer r(320, 200);
    r.setDesignSize({320, 200});
    for (size_t i = 0; i < 320 * 200; ++i)
        ASSERT_EQ(std::memcmp(r.pixels() + i * 4, "\0\0\0\xff", 4), 0) << "a new frame is opaque black, pixel " << i;
    r.render(stage.root);
    std::vector<uint8_t> good(r.pixels(), r.pixels() + 320 * 200 * 4);
    PixelBytes taken = r.takeFrame();
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), good.begin(), good.end()));
    // Nothing in the scene changed, but the renderer holds a new frame: all of it is drawn.
    r.render(stage.root);
    EXPECT_TRUE(r.frameChanged());
    EXPECT_EQ(std::vector<uint8_t>(r.pixels(), r.pixels() + good.size()), good);
    // A frame painted over the memory of a larger one leaves none of it behind.
    std::memset(r.pixels(), 0x55, good.size());
    r.resize(160, 100);
    r.render(stage.root);
    Renderer small(160, 100);
    small.setDesignSize({320, 200});
    small.render(stage.root);
    EXPECT_EQ(std::memcmp(r.pixels(), small.pixels(), 160 * 100 * 4), 0);
}

TEST_F(RenderDirtyTest, AForkedChildDrawsOnBandsOfItsOwn) {
    // The storyboard plays each chapter in a forked child: the parent's worker threads
    // are not there, and waiting for them would hang the child.
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not start threads in the child of a threaded process";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer does not start threads in the child of a threaded process";
#endif
#endif
    Stage stage;
    Renderer parent(960, 640);
    parent.setDesignSize({320, 200});
    parent.setWorkerThreads(3);
    parent.render(stage.root);
    std::vector<uint8_t> want(parent.pixels(), parent.pixels() + 960 * 640 * 4);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);  // a hang ends the child, and the test fails
        Renderer child(960, 640);
        child.setDesignSize({320, 200});
        child.setWorkerThreads(3);
        child.render(stage.root);
        _exit(std::memcmp(child.pixels(), want.data(), want.size()) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
