// Layer: a node filling the design area that screens derive from.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
    template <class T, class... A> friend T* createAndInit(A&&...);
};

}  // namespace eng
