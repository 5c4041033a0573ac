/*
 * Passes each typed read and write straight to the one shared SettingsStore, keeping no copy, so
 * all callers work on the same values.
 */
#include "app/Store.h"

#include "engine/store/SettingsStore.h"

namespace store {

using eng::SettingsStore;

// The caller supplies the default, so two callers reading one key can name different ones.
bool getBool(const char* key, bool def) { return SettingsStore::shared().getBool(key, def); }
int getInt(const char* key, int def) { return SettingsStore::shared().getInteger(key, def); }
std::string getString(const char* key, const std::string& def) { return SettingsStore::shared().getString(key, def); }
void setBool(const char* key, bool value) { SettingsStore::shared().setBool(key, value); }
void setInt(const char* key, int value) { SettingsStore::shared().setInteger(key, value); }
void setString(const char* key, const std::string& value) { SettingsStore::shared().setString(key, value); }

}  // namespace store
