/*
 * Draws a texture, or a rectangle of one, at its own pixel size. Each way of setting a picture
 * ends in setTexture(Texture*), which swaps the retained texture and resets the rectangle, and
 * with it the content size. A partial rectangle must therefore be set after the picture.
 */
#include "engine/scene/Sprite.h"

#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/scene/Canvas.h"

namespace eng {

Sprite::Sprite() { anchor_ = {0.5f, 0.5f}; }

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

Sprite* Sprite::create() { return createAndInit<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
    Sprite* s = create();
    if (s) s->initWithFile(file);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* t) {
    Sprite* s = create();
    if (s) s->initWithTexture(t);
    return s;
}

bool Sprite::init() { return true; }

bool Sprite::initWithFile(const std::string& file) {
    setTexture(file);
    return true;
}

bool Sprite::initWithTexture(Texture* t) {
    setTexture(t);
    return true;
}

void Sprite::setTexture(const std::string& file) {
    // A missing picture is recorded by the cache; the sprite then shows nothing.
    Texture* t = file.empty() ? nullptr : TextureCache::get().addImage(file);
    setTexture(t);
    // Must follow setTexture(t), which overwrites file_ with the texture's name, or clears it on
    // null.
    file_ = file;
}

void Sprite::setTexture(Texture* t) {
    // Retain before release: if t is already the current texture, releasing first could destroy
    // it.
    if (t) t->retain();
    if (texture_) texture_->release();
    texture_ = t;
    file_ = t ? t->name() : std::string();
    setTextureRect(t ? Rect{0, 0, float(t->width()), float(t->height())} : Rect{});
}

void Sprite::setTextureRect(const Rect& r) {
    textureRect_ = r;
    setContentSize(r.size);
}

void Sprite::draw(Canvas& canvas, const Affine& world, float opacity) {
    if (!texture_) return;
    canvas.drawTexture(*texture_, textureRect_,
                         Rect{0, 0, textureRect_.size.width, textureRect_.size.height}, world,
                         opacity, color_, flippedX_);
}

}  // namespace eng
