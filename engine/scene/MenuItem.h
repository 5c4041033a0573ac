// Menu items: buttons that live in a Menu. The menu tracks the finger and calls
// `activate()` when a press is released on the item; the item then calls its press
// callback with itself as the sender.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/Node.h"

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    static MenuItem* create(Callback callback = nullptr);

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // Calls the press callback, if the item is enabled.
    virtual void activate();
    // The finger went down on / left the item.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return selected_; }
    // A disabled item ignores touches and activation.
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

protected:
    MenuItem();
    template <class T, class... A> friend T* createAndInit(A&&...);

private:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

// An item drawn with pictures: the normal one, the one shown while pressed (the normal
// one when there is none) and the one shown while disabled (likewise). The pictures are
// children of the item, anchored at its bottom-left corner; the item takes the size of
// its normal picture.
class MenuItemImage : public MenuItem {
public:
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 Callback callback = nullptr);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, Callback callback);

    // Replace a picture, by node (taken as a child) or by picture file. Null or "" removes
    // the selected or disabled picture; the normal one cannot be removed.
    void setNormalImage(Node* image);
    void setNormalImage(const std::string& file);
    void setSelectedImage(Node* image);
    void setSelectedImage(const std::string& file);
    void setDisabledImage(Node* image);
    void setDisabledImage(const std::string& file);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selected_; }
    Node* getDisabledImage() const { return disabled_; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemImage() = default;

private:
    void replace(Node*& slot, Node* image);
    void showCurrent();

    Node* normal_ = nullptr;    // children of this item
    Node* selected_ = nullptr;
    Node* disabled_ = nullptr;
};

}  // namespace eng
