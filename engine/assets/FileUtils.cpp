#include "engine/assets/FileUtils.h"

#include "engine/core/AppIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/assets/PackData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

// The archive of the current resource root, for readFile (which any thread may call, and
// which has no FileUtils): replaced whole, never changed.
std::mutex g_packLock;
std::shared_ptr<const PackData> g_pack;
std::atomic<uint64_t> g_packReads{0};

std::shared_ptr<const PackData> currentPack() {
    std::lock_guard<std::mutex> lock(g_packLock);
    return g_pack;
}

void setCurrentPack(std::shared_ptr<const PackData> pack) {
    std::lock_guard<std::mutex> lock(g_packLock);
    g_pack = std::move(pack);
}


// Plain stat(): a std::filesystem::path built for each look-up cost more than the look-up
// (every picture and scene file is looked for in several folders).
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Splits on '/' and answers whether any component is "..": such a name could climb out
// of the folder it is looked up in.
bool hasParentComponent(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

}  // namespace

FileUtils& FileUtils::get() { return Engine::get().files(); }

void FileUtils::reset() {
    FileUtils& f = get();
    std::lock_guard<std::mutex> lock(f.mutex_);
    f.root_ = defaultResourceRoot();
    f.searchPaths_.clear();
    f.writable_.clear();
    f.found_.clear();
    f.listed_.clear();
    f.listRead_ = f.listPresent_ = false;
    setCurrentPack(nullptr);
}

FileUtils::FileUtils() : root_(defaultResourceRoot()) {}

// The archive belongs to this object's root; the next one reads its own.
FileUtils::~FileUtils() { setCurrentPack(nullptr); }

// --- reading ----------------------------------------------------------------------------

std::vector<std::string> FileUtils::resourceRootCandidates() {
    if (const char* env = std::getenv("ENG_PACK_DIR"); env && *env) return {env};
    std::vector<std::string> out;
    fs::path exe(executableDir());
    if (!exe.empty()) {
        out.push_back((exe / "pack").string());
        out.push_back((exe.parent_path() / "share" / AppIdentity::name() / "pack").string());
        out.push_back((exe.parent_path() / "pack").string());
        out.push_back((exe.parent_path().parent_path() / "pack").string());
    }
    if (!AppIdentity::installedDataDir().empty())
        out.push_back((fs::path(AppIdentity::installedDataDir()) / "pack").string());
    return out;
}

std::string FileUtils::defaultResourceRoot() {
    std::vector<std::string> candidates = resourceRootCandidates();
    for (const std::string& c : candidates)
        if (isDirectory(c)) return c;
    return candidates.empty() ? std::string("pack") : candidates.front();
}

void FileUtils::setResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = dir;
    found_.clear();
    listed_.clear();
    listRead_ = listPresent_ = false;
    setCurrentPack(nullptr);
}

const std::unordered_set<std::string>* FileUtils::packList() const {
    if (!listRead_) {
        listRead_ = true;
        listed_.clear();
        std::vector<uint8_t> bytes;
        static const std::string kHeader = "pack-files/1\n";
        if (readFile(join(root_, packListName()), bytes, size_t(16) << 20) && bytes.size() >= kHeader.size() &&
            std::equal(kHeader.begin(), kHeader.end(), bytes.begin())) {
            listPresent_ = true;
            const char* p = reinterpret_cast<const char*>(bytes.data()) + kHeader.size();
            const char* end = reinterpret_cast<const char*>(bytes.data()) + bytes.size();
            while (p < end) {
                const char* nl = std::find(p, end, '\n');
                if (nl > p) listed_.emplace(p, nl);
                p = nl + 1;
            }
        }
        // The archive of the pack's bytes is written with the list and read with it.
        std::string why;
        auto pack = root_.empty() ? nullptr : PackData::open(root_, &why);
        if (!pack && !why.empty())
            Log::write("file: %s is unusable (%s); reading the files", PackData::fileName(), why.c_str());
        setCurrentPack(std::move(pack));
    }
    return listPresent_ ? &listed_ : nullptr;
}

bool FileUtils::mayExist(const std::string& fullPath) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* list = packList();
    if (!list || root_.empty()) return true;
    std::string prefix = root_.back() == '/' ? root_ : root_ + '/';
    if (fullPath.compare(0, prefix.size(), prefix) != 0) return true;
    std::string rel = fullPath.substr(prefix.size());
    return !isPackName(rel) || list->count(rel) != 0;
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return root_;
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.push_back(path);
    found_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_ = paths;
    found_.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

std::string FileUtils::resolve(const std::string& name) const {
    if (name.empty() || name.find('\0') != std::string::npos) return {};
    if (name.front() == '/') return isRegularFile(name) ? name : std::string();
    if (hasParentComponent(name)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = found_.find(name); it != found_.end()) return it->second;
    // Inside the pack, from its folder held open by the archive (when there is one).
    auto pack = currentPack();
    auto isRegularFile = [&pack](const std::string& path) {
        struct stat st;
        std::string rel;
        if (pack && pack->holds(path, rel)) return pack->statOf(rel, st) && S_ISREG(st.st_mode);
        return eng::isRegularFile(path);
    };
    // With the pack's list, a first pass looks only where the list says the name is (and
    // everywhere outside the pack); a name it does not know gets the second, full pass.
    const auto* list = isPackName(name) ? packList() : nullptr;
    for (int pass = list ? 0 : 1; pass < 2; ++pass) {
        auto inList = [&](const std::string& rel) { return pass == 1 || list->count(rel) != 0; };
        std::string direct = join(root_, name);
        if (inList(name) && isRegularFile(direct)) return found_[name] = direct;
        bool inPack = true;  // every place looked at so far lies in the pack
        for (const std::string& sp : searchPaths_) {
            bool absolute = !sp.empty() && sp.front() == '/';
            inPack = inPack && !absolute && !hasParentComponent(sp);
            std::string rel = join(sp, name);
            if (inPack && !(isPackName(rel) ? inList(rel) : pass == 1)) continue;
            std::string candidate = absolute ? rel : join(root_, rel);
            if (isRegularFile(candidate)) {
                // Only an answer that no file written later could change is remembered.
                if (inPack) found_[name] = candidate;
                return candidate;
            }
        }
    }
    return {};
}

std::string FileUtils::findFile(const std::string& name) const { return resolve(name); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    std::string path = resolve(name);
    if (path.empty()) MissingAssets::record("file", name);
    return path;
}

namespace {
std::string stampFrom(const std::string& path, const struct stat& st) {
    return path + '\n' + std::to_string(st.st_size) + '\n' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec);
}
}  // namespace

uint64_t FileUtils::readsFromPackData() { return g_packReads.load(std::memory_order_relaxed); }

std::string FileUtils::stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return stampFrom(path, st);
}

bool FileUtils::readFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, std::string* stamp) {
    out.clear();
    if (stamp) stamp->clear();
    // A file of the pack that has not changed since the archive was written: its bytes
    // from there. Anything else, from disk.
    if (std::string rel; auto pack = currentPack()) {
        struct stat st;
        const uint8_t* data = nullptr;
        size_t bytes = 0;
        if (pack->holds(path, rel) && pack->statOf(rel, st) && S_ISREG(st.st_mode) &&
            pack->find(rel, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), data,
                       bytes)) {
            if (bytes > maxBytes) return false;
            try {
                out.assign(data, data + bytes);
            } catch (const std::bad_alloc&) {
                out.clear();
                return false;
            }
            if (stamp) *stamp = stampFrom(path, st);
            g_packReads.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file whose size is known is read in one call (of one byte more, to see its end);
    // anything else, or a file that grows while we read, in pieces up to the bound, so
    // that it cannot make us allocate without limit.
    struct stat st;
    bool statted = ::fstat(fd, &st) == 0;
    if (statted && stamp) *stamp = stampFrom(path, st);
    bool sized = statted && S_ISREG(st.st_mode) && st.st_size > 0;
    size_t want = sized ? size_t(std::min<off_t>(st.st_size, off_t(std::min<size_t>(maxBytes, SIZE_MAX / 2)))) + 1
                        : 65536;
    bool ok = true;
    for (bool first = true;; first = false) {
        size_t at = out.size();
        size_t left = maxBytes - at;  // at never passes the bound: that fails below
        size_t room = left < want ? left + 1 : want;
        try {
            out.resize(at + room);
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
        ssize_t n = ::read(fd, out.data() + at, room);
        out.resize(at + size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || out.size() > maxBytes) {
            ok = false;
            break;
        }
        if (n == 0 || (first && sized && out.size() == size_t(st.st_size))) break;
        want = 65536;
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        if (stamp) stamp->clear();
    }
    return ok;
}

bool FileUtils::getDataFromFile(const std::string& name, std::vector<uint8_t>& out,
                                size_t maxBytes) const {
    out.clear();
    std::string path = fullPathForFilename(name);
    if (path.empty()) return false;
    if (!readFile(path, out, maxBytes)) {
        Log::write("file: cannot read %s (missing, unreadable or over %zu bytes)", name.c_str(),
                   maxBytes);
        return false;
    }
    return true;
}

bool FileUtils::getStringFromFile(const std::string& name, std::string& out, size_t maxBytes) const {
    std::vector<uint8_t> data;
    bool ok = getDataFromFile(name, data, maxBytes);
    out.assign(data.begin(), data.end());
    return ok;
}

// --- writing ----------------------------------------------------------------------------

std::string FileUtils::defaultWritablePath() {
    const std::string& app = AppIdentity::name();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return join(xdg, app);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return join(home, ".local/share/" + app);
    return app + "-data";
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    writable_ = dir;
}

std::string FileUtils::getWritablePath() const {
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dir = writable_.empty() ? defaultWritablePath() : writable_;
    }
    std::error_code ec;
    // A relative folder (a --data-dir given so) is the working folder's, made whole here:
    // the full path of a file in it goes round the game as a name, and a relative name is
    // a file of the pack.
    if (!dir.empty() && dir.front() != '/') {
        fs::path whole = fs::absolute(dir, ec);
        if (!ec) dir = whole.string();
    }
    fs::create_directories(dir, ec);
    if (!isDirectory(dir)) {
        Log::write("file: cannot create the writable directory %s", dir.c_str());
        return {};
    }
    if (dir.back() != '/') dir += '/';
    return dir;
}

bool FileUtils::isPackName(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return false;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        std::string_view part = rel.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool FileUtils::isSafeRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (char ch : name)
        if (ch == '\0' || ch == '\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        size_t len = end - start;
        if (len == 0) return false;
        if (len == 1 && name[start] == '.') return false;
        if (len == 2 && name[start] == '.' && name[start + 1] == '.') return false;
        start = end + 1;
    }
    return true;
}

std::string FileUtils::writablePathFor(const std::string& name) const {
    if (!isSafeRelativeName(name)) {
        Log::write("file: refused writable name \"%s\"", name.c_str());
        return {};
    }
    std::string dir = getWritablePath();
    if (dir.empty()) return {};
    return dir + name;
}

bool FileUtils::writeFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace eng
