/*
 * Keeps a table from class name to factory function, so a scene is built only when its name is
 * asked for.
 */
#include "app/ScreenRegistry.h"

#include <map>

namespace screens {
namespace {
std::map<std::string, SceneFactory>& table() {
    static std::map<std::string, SceneFactory> t;
    return t;
}
}  // namespace

// Registering a name again replaces its earlier factory.
void registerScreen(const std::string& className, SceneFactory factory) { table()[className] = std::move(factory); }

eng::Scene* createScene(const std::string& className) {
    auto it = table().find(className);
    return it == table().end() ? nullptr : it->second();
}

bool hasScreen(const std::string& className) { return table().count(className) != 0; }

}  // namespace screens
