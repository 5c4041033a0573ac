// Chapter 9: the flower competition. A bouncing button opens the newspaper that announces
// it; the child builds two flowers petal by petal (6, then 10); two judges turn their
// score boards and Pelora wins.
#pragma once

#include <array>

#include "story/PetalFlower.h"
#include "story/StoryScene.h"

// Holds the state of a story scene that owns two PetalFlower objects by value and refers to its
// nodes and timelines through plain pointers. Both create functions only forward to the StoryScene
// templates, and the two protected overrides supply the scene's content and its touch handling.
// The public getters are const, so a caller can follow the news button, the flowers and the judges
// without changing them.
class GamePlayScenceCompetition : public StoryScene {
public:
    static eng::Scene* createScene() { return createSceneOf<GamePlayScenceCompetition>(); }
    static GamePlayScenceCompetition* create(eng::PhysicsWorld* world) {
        return createOf<GamePlayScenceCompetition>(world);
    }

    GamePlayScenceCompetition();

    bool isNewsButtonActive() const { return newsButtonActive; }
    const PetalFlower& firstFlower() const { return flower1; }
    const PetalFlower& secondFlower() const { return flower2; }
    // Indexes the array without a bounds check, so i must be 0 or 1.
    bool isJudgeActive(int i) const { return judgeActive[i]; }

protected:
    void buildSceneContent() override;
    TouchResult sceneTouchBegan(eng::Vec2 point) override;

private:
    void openNews();
    void firstFlowerIn();
    void firstFlowerDone();
    void secondFlowerDone();
    void judgeOne();
    void judgeTwo();
    void lineUp();

    // The pointers start null and the empty braces zero the arrays, so a read before the content
    // is built finds null or false.
    eng::Node* girl2Node = nullptr;
    eng::Node* girl3Node = nullptr;
    eng::Node* entryNode = nullptr;
    eng::Node* takePartPopup = nullptr;
    eng::Node* winnerPopup = nullptr;
    std::array<eng::Node*, 2> scoreBoards{};
    std::array<eng::Node*, 2> judgeNodes{};
    PetalFlower flower1;
    PetalFlower flower2;
    std::array<bool, 2> judgeActive{};
    eng::Timeline* takePartTimeline = nullptr;
    eng::Timeline* winnerTimeline = nullptr;
    eng::Timeline* girl2Timeline = nullptr;
    eng::Timeline* girl3Timeline = nullptr;
    eng::Node* newsButton = nullptr;
    eng::Node* newsPaper = nullptr;
    bool newsButtonActive = false;
};
