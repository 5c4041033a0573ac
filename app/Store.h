// The game's view of the persisted settings store: typed reads with defaults and
// immediate writes. One place, so every screen reads and writes the same way.
#pragma once

#include <string>

namespace store {

bool getBool(const char* key, bool def);
int getInt(const char* key, int def);
std::string getString(const char* key, const std::string& def);
void setBool(const char* key, bool value);
void setInt(const char* key, int value);
void setString(const char* key, const std::string& value);

}  // namespace store
