// Sprite: a node that draws a picture (or a rectangle of one). Its content size is the
// size of the texture rectangle, so an anchor of (0.5, 0.5) centres the picture.
#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace eng {

class Texture;

class Sprite : public Node {
public:
    // A sprite with no picture (draws nothing, content size 0).
    static Sprite* create();
    // The picture is looked up through the file search paths and the texture cache; a
    // missing file is recorded and gives an empty sprite, never a failure.
    static Sprite* create(const std::string& file);
    static Sprite* createWithTexture(Texture* texture);

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithTexture(Texture* texture);

    // Changes the picture; the texture rectangle becomes the whole new picture.
    void setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_; }
    const std::string& getFileName() const { return file_; }
    // Part of the picture to show, in texture pixels from the picture's top-left corner.
    void setTextureRect(const Rect& r);
    const Rect& getTextureRect() const { return textureRect_; }
    void setFlippedX(bool f) { flippedX_ = f; }
    bool isFlippedX() const { return flippedX_; }

    void draw(Canvas& canvas, const Affine& world, float opacity) override;

protected:
    Sprite();
    ~Sprite() override;
    template <class T, class... A> friend T* createAndInit(A&&...);

    Texture* texture_ = nullptr;  // retained
    std::string file_;
    Rect textureRect_;
    bool flippedX_ = false;
};

}  // namespace eng
