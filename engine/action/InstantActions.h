// Instant actions: happen at once, on their first step (the frame after they were run), or
// at their place in a sequence. Inside a sequence each fires exactly once per pass.
#pragma once

#include <functional>

#include "engine/action/Action.h"

namespace eng {

// Calls a function. The function may stop the actions of any node, its own included, or
// remove the node; the action that called it is not touched afterwards.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override;
    void update(float t) override;

protected:
    CallFunc() = default;

private:
    std::function<void()> fn_;
};

// Makes the node visible.
class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;

protected:
    Show() = default;
};

// Makes the node invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;

protected:
    Hide() = default;
};

// Removes the node from its parent with cleanup (which stops all of its actions).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    RemoveSelf* clone() const override;
    void update(float t) override;

protected:
    RemoveSelf() = default;
};

}  // namespace eng
