/*
 * Holds the process-wide identity strings, each in a function-local static built on first use, so
 * a setter works even during another file's static initialisation. Getters return references to
 * the live strings, so a later set shows through a reference already held.
 */
#include "engine/core/AppIdentity.h"

namespace eng {
namespace {
std::string& nameRef() {
    static std::string n = "game";
    return n;
}
std::string& titleRef() {
    static std::string t;
    return t;
}
std::string& scriptsRef() {
    static std::string d;
    return d;
}
std::string& versionRef() {
    static std::string v;
    return v;
}
std::string& probeRef() {
    static std::string p;
    return p;
}
std::string& dataDirRef() {
    static std::string d;
    return d;
}
}  // namespace

void AppIdentity::setName(const std::string& name) {
    // An empty name is ignored, so name() always has text to give.
    if (!name.empty()) nameRef() = name;
}
const std::string& AppIdentity::name() { return nameRef(); }
void AppIdentity::setTitle(const std::string& title) { titleRef() = title; }
// Chosen at each call: after setName("abc") with no title set this gives "abc", and setTitle("")
// brings that fallback back.
const std::string& AppIdentity::title() { return titleRef().empty() ? nameRef() : titleRef(); }
void AppIdentity::setPlayScriptsDir(const std::string& dir) { scriptsRef() = dir; }
const std::string& AppIdentity::playScriptsDir() { return scriptsRef(); }
void AppIdentity::setVersion(const std::string& version) { versionRef() = version; }
const std::string& AppIdentity::version() { return versionRef(); }
void AppIdentity::setPackProbe(const std::string& file) { probeRef() = file; }
const std::string& AppIdentity::packProbe() { return probeRef(); }
void AppIdentity::setInstalledDataDir(const std::string& dir) { dataDirRef() = dir; }
const std::string& AppIdentity::installedDataDir() { return dataDirRef(); }

}  // namespace eng
