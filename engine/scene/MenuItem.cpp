/*
 * Runs a button's press callback and keeps its picture in step with its state. The base item holds
 * the callback and the enabled and selected flags. The image item overrides the state changes to
 * call the base first and then showCurrent(), which shows one child picture and hides the others.
 * Picture changes go through replace(), which ends in the same refresh unless the picture is
 * already in place.
 */
#include "engine/scene/MenuItem.h"

#include "engine/scene/Sprite.h"

namespace eng {

// Position names the item's middle: 100 wide at x = 200, unscaled, it spans 150 to 250.
MenuItem::MenuItem() { anchor_ = {0.5f, 0.5f}; }

MenuItem* MenuItem::create(Callback callback) {
    MenuItem* item = createAndInit<MenuItem>();
    if (item) item->setCallback(std::move(callback));
    return item;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may replace itself (setCallback) or drop the item: call a copy on a
    // retained sender.
    RefPtr<MenuItem> keep(this);
    Callback fn = callback_;
    fn(this);
}

void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }

// --- image item -----------------------------------------------------------------------------

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
    return create(normalFile, selectedFile, "", std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
    // Built by hand: the constructor is protected and createAndInit() is a friend of MenuItem
    // only, as friendship is not inherited.
    auto* item = new MenuItemImage();
    if (!item->init()) {
        item->release();
        return nullptr;
    }
    item->setCallback(std::move(callback));
    item->setNormalImage(normalFile);
    item->setSelectedImage(selectedFile);
    item->setDisabledImage(disabledFile);
    item->autorelease();
    return item;
}

void MenuItemImage::replace(Node*& slot, Node* image) {
    // Going on with the same picture would remove it first, and that could release its last
    // reference.
    if (slot == image) return;
    if (slot) removeChild(slot, true);
    // `slot` refers to one of the three picture members, so this updates the item itself before
    // showCurrent() reads them.
    slot = image;
    if (image) {
        image->setAnchorPoint({0.f, 0.f});
        image->setPosition(0.f, 0.f);
        addChild(image);
    }
    showCurrent();
}

void MenuItemImage::setNormalImage(Node* image) {
    if (!image) return;
    replace(normal_, image);
    setContentSize(image->getContentSize());
}

void MenuItemImage::setNormalImage(const std::string& file) { setNormalImage(Sprite::create(file)); }
void MenuItemImage::setSelectedImage(Node* image) { replace(selected_, image); }
void MenuItemImage::setSelectedImage(const std::string& file) {
    setSelectedImage(file.empty() ? nullptr : Sprite::create(file));
}
void MenuItemImage::setDisabledImage(Node* image) { replace(disabled_, image); }
void MenuItemImage::setDisabledImage(const std::string& file) {
    setDisabledImage(file.empty() ? nullptr : Sprite::create(file));
}

void MenuItemImage::selected() {
    MenuItem::selected();
    showCurrent();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    showCurrent();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    showCurrent();
}

void MenuItemImage::showCurrent() {
    // The normal picture is the fallback. A disabled item without a disabled picture shows it even
    // while selected_ is true.
    Node* shown = normal_;
    if (!isEnabled() && disabled_) shown = disabled_;
    else if (isEnabled() && isSelected() && selected_) shown = selected_;
    for (Node* n : {normal_, selected_, disabled_})
        if (n) n->setVisible(n == shown);
}

}  // namespace eng
