// What the event dispatcher hands to listeners: the event being delivered, touches,
// key codes, acceleration samples and physics contacts.
#pragma once

#include "engine/core/Math.h"

namespace eng {

class Node;
class PhysicsBody;

// One delivery. A listener may stop it from reaching the listeners after it.
class Event {
public:
    enum class Type { Touch, Keyboard, Acceleration, PhysicsContact };

    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    // The node of the listener being called (see EventListener::getOwner); may be null
    // for a fixed-priority one.
    Node* getCurrentTarget() const { return target_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // Set by the dispatcher before each listener is called.
    void setCurrentTarget(Node* n) { target_ = n; }
    void resetStopped() { stopped_ = false; }

private:
    Type type_;
    Node* target_ = nullptr;
    bool stopped_ = false;
};

// The phase of a touch as the backend reports it.
enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger. The backend keeps one Touch per finger from its beginning to its end and
// feeds it view locations: frame pixels, origin at the top-left. The drawing location
// (design points, origin bottom-left) is derived through the director's view geometry
// at the moment the location is set.
class Touch {
public:
    Touch() = default;
    Touch(int id, Vec2 viewPoint) { begin(id, viewPoint); }

    // Starts a touch: start, previous and current location are all `viewPoint`.
    void begin(int id, Vec2 viewPoint);
    // Moves it: the current location becomes the previous one.
    void moveTo(Vec2 viewPoint);

    int getId() const { return id_; }
    // Drawing (design) coordinates.
    Vec2 getLocation() const { return loc_; }
    Vec2 getPreviousLocation() const { return prevLoc_; }
    Vec2 getStartLocation() const { return startLoc_; }
    Vec2 getDelta() const { return loc_ - prevLoc_; }
    // View (frame pixel) coordinates.
    Vec2 getLocationInView() const { return view_; }
    Vec2 getPreviousLocationInView() const { return prevView_; }
    Vec2 getStartLocationInView() const { return startView_; }

private:
    int id_ = 0;
    Vec2 view_, prevView_, startView_;
    Vec2 loc_, prevLoc_, startLoc_;
};

// Keys the game and the backends know. The phone's back key arrives as BACK; desktop
// backends map Escape and Backspace to their own codes.
enum class KeyCode {
    NONE,
    BACK,
    ESCAPE,
    BACKSPACE,
    ENTER,
    SPACE,
    TAB,
    MENU,
    LEFT_ARROW,
    RIGHT_ARROW,
    UP_ARROW,
    DOWN_ARROW,
};

// One accelerometer sample, in g, with its time in seconds.
struct Acceleration {
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

// A contact between two bodies of a physics world. Our worlds never produce one; the
// types exist so scenes can register their (refusing) contact handlers.
struct PhysicsContact {
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
};
struct PhysicsContactPreSolve {
    float restitution = 0.f;
    float friction = 0.f;
};
struct PhysicsContactPostSolve {
    float restitution = 0.f;
    float friction = 0.f;
};

}  // namespace eng
