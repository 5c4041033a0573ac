// Screens by class name, so routing tables (the level-up popup's chapters, the next
// buttons, the map's houses) can name a screen before every screen exists. A name that
// is not registered creates nothing, and the caller then does nothing.
#pragma once

#include <functional>
#include <string>

namespace eng { class Scene; }

namespace screens {

using SceneFactory = std::function<eng::Scene*()>;

void registerScreen(const std::string& className, SceneFactory factory);
// A new scene of that screen, or null when no such screen is registered.
eng::Scene* createScene(const std::string& className);
bool hasScreen(const std::string& className);
// Registers every screen the game has (called once at launch, and by tests).
void registerGameScreens();

}  // namespace screens
