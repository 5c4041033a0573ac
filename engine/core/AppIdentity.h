// Who the engine is running: the program's name (for messages and the per-user data
// folder) and where its playthrough scripts live. The game sets these once in main; the
// engine itself names no game.
#pragma once

#include <string>

namespace eng {

class AppIdentity {
public:
    // Short lower-case name, e.g. the program's file name. Default "game".
    static void setName(const std::string& name);
    static const std::string& name();
    // What a window shows as its title. Default: the name.
    static void setTitle(const std::string& title);
    static const std::string& title();
    // Folder of the input scripts the storyboard run plays ("" = none known).
    static void setPlayScriptsDir(const std::string& dir);
    static const std::string& playScriptsDir();
};

}  // namespace eng
