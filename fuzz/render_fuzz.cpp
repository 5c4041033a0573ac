// Renderer under libFuzzer: the bytes choose pictures, texture rectangles, transforms,
// opacity, tint, flips and progress timers; drawing must never touch memory outside the
// frame or a texture (run it with the address sanitizer), whatever the geometry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

namespace {

// Reads the input front to back without owning it. Past the end each read gives 0, so a short
// input still yields a value for every setter: f() then returns lo, and so does wild().
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t u8() { return n ? (--n, *p++) : 0; }
    float f(float lo, float hi) { return lo + (hi - lo) * (u8() / 255.f); }
    // Mostly sensible values, sometimes extreme ones.
    float wild(float lo, float hi) {
        // Three of the 256 byte values pick a fixed number and use up one byte; the others take a
        // second byte for the value.
        uint8_t k = u8();
        if (k == 255) return 1e9f;
        if (k == 254) return -1e9f;
        if (k == 253) return 0.f;
        return f(lo, hi);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes b{data, size};
    // Sides run from 1 to 96: byte 95 gives 96 and byte 96 wraps to 1.
    int fw = 1 + b.u8() % 96, fh = 1 + b.u8() % 96;
    eng::Renderer r(fw, fh);
    r.setDesignSize({b.f(1, 128), b.f(1, 128)});
    eng::Node* root = eng::Node::create();
    root->retain();
    std::vector<eng::Texture*> textures;
    int count = 1 + b.u8() % 6;
    for (int i = 0; i < count && b.n > 0; ++i) {
        int tw = 1 + b.u8() % 40, th = 1 + b.u8() % 40;
        std::vector<uint8_t> px(size_t(tw) * th * 4);
        // The xor keeps the picture varied once the input has run out: the first pixel is then 0,
        // 37, 74, 111.
        for (size_t k = 0; k < px.size(); ++k) px[k] = uint8_t(b.u8() ^ (k * 37));
        eng::Texture* t = eng::Texture::newFromRGBA(tw, th, px.data());
        textures.push_back(t);
        eng::Sprite* s = eng::Sprite::createWithTexture(t);
        // Sides can be negative and the rectangle can reach past the texture, which is at most 40
        // by 40.
        if (b.u8() & 1) s->setTextureRect({b.wild(-10, 50), b.wild(-10, 50), b.wild(-5, 50), b.wild(-5, 50)});
        s->setPosition(b.wild(-50, 150), b.wild(-50, 150));
        s->setAnchorPoint({b.f(-1, 2), b.f(-1, 2)});
        s->setScale(b.wild(-4, 4), b.wild(-4, 4));
        s->setRotation(b.wild(-720, 720));
        s->setOpacity(b.u8());
        s->setColor({b.u8(), b.u8(), b.u8()});
        s->setFlippedX(b.u8() & 1);
        if (b.u8() % 4 == 0) {
            eng::ProgressTimer* pt = eng::ProgressTimer::create(s);
            pt->setType(b.u8() & 1 ? eng::ProgressTimer::Type::Bar : eng::ProgressTimer::Type::Radial);
            pt->setMidpoint({b.f(-1, 2), b.f(-1, 2)});
            pt->setBarChangeRate({float(b.u8() & 1), float(b.u8() & 1)});
            pt->setPercentage(b.f(-10, 110));
            pt->setPosition(b.wild(-50, 150), b.wild(-50, 150));
            pt->setRotation(b.wild(-720, 720));
            root->addChild(pt, int(b.u8() % 5) - 2);
        } else {
            root->addChild(s, int(b.u8() % 5) - 2);
        }
    }
    r.render(root);
    // The tree is let go first, then the pool is drained, and last go the references this function
    // holds on the textures, so objects do not pile up from input to input.
    root->release();
    eng::AutoreleasePool::instance().drain();
    for (eng::Texture* t : textures) t->release();
    return 0;
}
