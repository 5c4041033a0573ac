/*
 * Registers a popup's touch and back-key listeners, skipping one that is still registered, so the
 * call can be repeated.
 */
#include "ads/PopupListeners.h"

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"

using namespace eng;

void PopupListeners::listen(Node* owner, bool withKeys, std::function<bool(Touch*, Event*)> began,
                            std::function<void(KeyCode, Event*)> released) {
    EventDispatcher& d = Director::get().eventDispatcher();
    if (!touch || !touch->isRegistered()) {
        touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = std::move(began);
        d.addEventListenerWithSceneGraphPriority(touch.get(), owner);
    }
    // The handlers passed in are taken only when a listener is created; one still registered keeps
    // its old handler.
    if (withKeys && (!key || !key->isRegistered())) {
        key = EventListenerKeyboard::create();
        key->onKeyReleased = std::move(released);
        d.addEventListenerWithFixedPriority(key.get(), kKeyPriority, owner);
    }
}
