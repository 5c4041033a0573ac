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
    // The program's version, as `--version` prints it. Default "".
    static void setVersion(const std::string& version);
    static const std::string& version();
    // A file every complete asset pack has (relative to the pack's root): the programs
    // refuse to start without it instead of showing a black window. "" = no check.
    static void setPackProbe(const std::string& file);
    static const std::string& packProbe();
    // The data folder an installation puts the pack and scripts in (PREFIX/share/NAME),
    // the last place the pack is looked for. Default "".
    static void setInstalledDataDir(const std::string& dir);
    static const std::string& installedDataDir();
};

}  // namespace eng
