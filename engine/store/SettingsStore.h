// The settings store: boolean, integer and string values by key, kept in one SQLite file.
//
// Every write is committed to the file before the setter returns (WAL journal,
// synchronous=FULL), one key per transaction, so a kill or a power cut leaves each key
// with either its old or its new value. Reads are answered from an in-memory copy that is
// loaded when the file is opened; they never touch the disk (so changes another process
// makes to the file are seen only after the next open()). Writing the value a key
// already holds on disk costs nothing. A write the disk refuses is logged; the memory
// copy keeps the new value and the next write of that key (or flush()) tries the disk again.
//
// The file is "settings.sqlite" in the writable directory unless open() names another.
// A damaged file (not a database, corrupt pages, a settings table of another shape) is
// moved aside, renamed "settings.sqlite.damaged-YYYYMMDD-HHMMSS" (UTC; the newest
// kKeptDamagedCopies such copies are kept, older ones deleted), and a fresh store is
// created in its place; the log says so. A file that cannot be used for another reason
// (no permission, a folder in its place, locked by another connection beyond the busy
// timeout) is left as it is: the store logs why and runs empty, in memory only, until
// the next open(). Neither is ever fatal.
//
// Values keep the type they were written with. Reading with another type converts:
//   getBool    integer -> value != 0; string -> "true"/"1" true, "false"/"0" false,
//              anything else the default
//   getInteger bool -> 0 or 1; string -> its decimal value when the whole text is one
//              (optional sign, no spaces, fits in an int), else the default
//   getString  bool -> "true"/"false"; integer -> decimal text
// An absent key always answers the default.
//
// Used from the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SettingsStore {
public:
    // The process-wide store. On first use it opens the default file.
    static SettingsStore& shared();

    // "settings.sqlite" in FileUtils' writable directory ("" when it has none).
    static std::string defaultPath();

    // Opens (creating when absent) the store file at `path`, closing the current one.
    // Returns false when the file could not be used; the store is then empty and in
    // memory only (the log says so).
    bool open(const std::string& path);
    // Opens defaultPath().
    bool openDefault();
    // Closes the file and empties the memory copy. The next access through shared()
    // opens the default file again.
    void close();

    bool getBool(const std::string& key, bool defaultValue = false);
    int getInteger(const std::string& key, int defaultValue = 0);
    std::string getString(const std::string& key, const std::string& defaultValue = "");

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);

    // Writes again every key whose last disk write failed. True when the file holds every
    // value the store answers with (false while the store runs in memory only): what must
    // hold before the process may end without losing a setting.
    bool flush();

    bool contains(const std::string& key);
    // True while writes reach a file (false when closed or running in memory only).
    bool isPersistent() const { return db_ != nullptr; }
    // Path of the file in use, or of the one that could not be used ("" when closed).
    const std::string& path() const { return path_; }

    // How long a read or write waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 1000;
    // Damaged files kept beside the store, newest first; older ones are deleted.
    static constexpr size_t kKeptDamagedCopies = 3;

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

private:
    enum class Type : int { Bool = 0, Integer = 1, String = 2 };
    struct Value {
        Type type = Type::Integer;
        int64_t number = 0;  // Bool (0/1) and Integer
        std::string text;    // String
        bool operator==(const Value&) const = default;
    };

    friend class Engine;
    SettingsStore() = default;
    ~SettingsStore();

    // What became of an attempt to use the file at path_.
    enum class Verdict { Ok, Damaged, Unusable };

    void ensureOpen();
    Verdict attach(std::string& error);
    void detach();
    bool load(std::string& error, int& code);
    void put(const std::string& key, Value value);
    // One key to the file; false (and logged) when the disk refused it.
    bool write(const std::string& key, const Value& value);
    void fail(const std::string& what);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string path_;
    bool opened_ = false;  // open() or openDefault() ran since the last close()
    std::unordered_map<std::string, Value> cache_;
    std::unordered_set<std::string> unsaved_;  // keys whose last disk write failed
};

}  // namespace eng
