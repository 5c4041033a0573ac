// Engine misuse is caught where it happens: the test programs abort on it; a release game
// records it and goes on.
#include <gtest/gtest.h>

#include "engine/action/InstantActions.h"
#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"

using namespace eng;

class Misuse : public ::testing::Test {
protected:
    void SetUp() override { Engine::reset(); }
    void TearDown() override {
        // The assert mode outlives a single test, so it is put back here; otherwise the Record
        // mode set by one test would keep a later one from aborting.
        setAssertMode(AssertMode::Abort);
        Engine::reset();
    }
};

TEST_F(Misuse, AbortsTheTestProgramWithTheReason) {
    EXPECT_EQ(assertMode(), AssertMode::Abort);
    Node* parent = Node::create();
    Node* other = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the
    // nodes in this process stay as they were for the next check.
    EXPECT_DEATH(other->addChild(child), "already has a parent");
    EXPECT_DEATH(parent->addChild(nullptr), "addChild of null");
    EXPECT_DEATH(parent->addChild(parent), "added to itself");
    EXPECT_DEATH(parent->runAction(nullptr), "runAction of null");
    CallFunc* call = CallFunc::create([] {});
    EXPECT_DEATH(call->step(0.f), "not running");
}

TEST_F(Misuse, IsRecordedAndSkippedInARelease) {
    setAssertMode(AssertMode::Record);
    Log::clear();
    // The failure count is compared with its value at the start, so the test does not depend on it
    // being zero.
    const size_t before = assertFailures();
    Node* parent = Node::create();
    Node* other = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    other->addChild(child);
    EXPECT_EQ(child->getParent(), parent);  // the call did nothing
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(parent->runAction(nullptr), nullptr);
    // The second addChild and the null runAction are one failure each, and each also writes one
    // log line.
    EXPECT_EQ(assertFailures(), before + 2);
    ASSERT_EQ(Log::lines().size(), 2u);
    // A result of 0 from rfind with start 0 means that the line begins with this text; more may
    // follow it.
    EXPECT_EQ(Log::lines()[0].rfind("engine misuse: addChild of a node that already has a parent", 0), 0u);
}
