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
}  // namespace

void AppIdentity::setName(const std::string& name) {
    if (!name.empty()) nameRef() = name;
}
const std::string& AppIdentity::name() { return nameRef(); }
void AppIdentity::setTitle(const std::string& title) { titleRef() = title; }
const std::string& AppIdentity::title() { return titleRef().empty() ? nameRef() : titleRef(); }
void AppIdentity::setPlayScriptsDir(const std::string& dir) { scriptsRef() = dir; }
const std::string& AppIdentity::playScriptsDir() { return scriptsRef(); }

}  // namespace eng
