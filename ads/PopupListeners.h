// The two listeners a back-key popup keeps (a touch listener on the popup, and once its
// quit dialog is built a keyboard listener at the popups' fixed priority), registered again
// whenever they were removed: every screen switch removes all listeners, and the popup of
// the new screen must hear the back key.
#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "engine/input/Event.h"
#include "engine/input/EventListener.h"

namespace eng {
class Node;
}

struct PopupListeners {
    eng::RefPtr<eng::EventListenerTouchOneByOne> touch;
    eng::RefPtr<eng::EventListenerKeyboard> key;

    static constexpr int kKeyPriority = 3;

    void listen(eng::Node* owner, bool withKeys, std::function<bool(eng::Touch*, eng::Event*)> began,
                std::function<void(eng::KeyCode, eng::Event*)> released);
};
