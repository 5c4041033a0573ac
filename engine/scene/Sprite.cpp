// Placeholder until the texture cache lands: sprites hold a file name and a size of 0.
#include "engine/scene/Sprite.h"

#include "engine/scene/ProgressTimer.h"

namespace eng {

Sprite::Sprite() { anchor_ = {0.5f, 0.5f}; }
Sprite::~Sprite() = default;

Sprite* Sprite::create() { return createAndInit<Sprite>(); }
Sprite* Sprite::create(const std::string& file) {
    Sprite* s = create();
    if (s) s->setTexture(file);
    return s;
}
Sprite* Sprite::createWithTexture(Texture* t) {
    Sprite* s = create();
    if (s) s->setTexture(t);
    return s;
}
bool Sprite::init() { return true; }
bool Sprite::initWithFile(const std::string& f) { setTexture(f); return true; }
bool Sprite::initWithTexture(Texture* t) { setTexture(t); return true; }
void Sprite::setTexture(const std::string& file) { file_ = file; }
void Sprite::setTexture(Texture*) {}
void Sprite::setTextureRect(const Rect& r) { textureRect_ = r; setContentSize(r.size); }
void Sprite::draw(Renderer&, const Affine&, float) {}

void ProgressTimer::draw(Renderer&, const Affine&, float) {}

}  // namespace eng
