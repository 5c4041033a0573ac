/*
 * Packs many small files into one archive and hands their bytes back from a read-only mapping.
 * write() lays out a header, fixed-size index entries, the names and then the file bytes. open()
 * maps such a file and yields an object only after wellFormed() has checked the whole index.
 * find() relies on that check: it searches the sorted names and returns pointers into the mapping
 * without bounds tests of its own. holds() turns a path into its part below the root, and statOf()
 * gets the size and time that find() compares with the recorded ones.
 */
#include "engine/assets/PackData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/assets/FileUtils.h"

namespace eng {
namespace {

constexpr char kMagic[4] = {'P', 'K', 'D', 'T'};
constexpr uint32_t kVersion = 1;
// Four 4-byte fields: magic, version, number of entries, total length of the names.
constexpr size_t kHeaderBytes = 16;
// Name position and length (4 + 4), data offset, size and seconds (8 each), nanoseconds and a zero
// word (4 + 4): 40 bytes. entryAt() and write() must agree on this order.
constexpr size_t kEntryBytes = 40;
// Past this a file is left to be read from disk: the archive is for the many small ones.
constexpr uint64_t kMaxEntryBytes = uint64_t(64) << 20;

// Copies the bytes in the host's order, as put32() writes them. Version 1 written in the other
// byte order would read as 16777216, so wellFormed() refuses such an archive.
uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 8);
}

// A name as the pack's list holds it, and no NUL (the archive's names are counted bytes).
bool plainName(const char* s, size_t n) {
    return !std::memchr(s, '\0', n) && FileUtils::isPackName(std::string_view(s, n));
}

// An index entry read out of the mapping. The name points into the mapped bytes and has no
// terminating NUL, so it is usable only together with nameBytes.
struct Entry {
    const char* name;
    size_t nameBytes;
    uint64_t offset, size;
    int64_t mtimeSec;
    uint32_t mtimeNsec;
};

// Checks nothing itself: i must be below the count in the header, and the name's range must
// already have been found to lie inside the names block. That block starts right after the last
// entry, hence the count is read again here.
Entry entryAt(const uint8_t* map, size_t i) {
    const uint8_t* e = map + kHeaderBytes + i * kEntryBytes;
    const size_t namesStart = kHeaderBytes + size_t(get32(map + 8)) * kEntryBytes;
    Entry out;
    out.name = reinterpret_cast<const char*>(map + namesStart + get32(e));
    out.nameBytes = get32(e + 4);
    out.offset = get64(e + 8);
    out.size = get64(e + 16);
    out.mtimeSec = int64_t(get64(e + 24));
    out.mtimeNsec = get32(e + 32);
    return out;
}

// Byte order first, then the shorter name: "ab" comes before "abc". This is the order std::sort
// gives the std::string names in write(), and find() can only search if the two agree.
int compareName(const char* a, size_t an, const char* b, size_t bn) {
    int c = std::memcmp(a, b, std::min(an, bn));
    if (c != 0) return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

// The root as the start of its files' paths: "" or ending in '/'.
std::string folderOf(const std::string& root) {
    return root.empty() || root.back() == '/' ? root : root + "/";
}

// The checks of open(), on the mapped bytes.
bool wellFormed(const uint8_t* map, size_t bytes, std::string& why) {
    if (bytes < kHeaderBytes || std::memcmp(map, kMagic, 4) != 0) return why = "not a pack archive", false;
    if (get32(map + 4) != kVersion) return why = "version " + std::to_string(get32(map + 4)), false;
    const uint64_t count = get32(map + 8), names = get32(map + 12);
    // Summed in 64 bits: a 32-bit count times 40 plus a 32-bit length cannot wrap, so a huge count
    // fails the next test instead of passing as a small one.
    const uint64_t dataStart = kHeaderBytes + count * kEntryBytes + names;
    if (dataStart > bytes) return why = "cut short in its index", false;
    const char* previous = nullptr;
    size_t previousBytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = map + kHeaderBytes + i * kEntryBytes;
        const uint64_t nameAt = get32(e), nameBytes = get32(e + 4);
        // Must come before entryAt(), whose name pointer would otherwise be followed outside the
        // names block.
        if (nameAt + nameBytes > names) return why = "a name outside the index", false;
        Entry en = entryAt(map, i);
        if (!plainName(en.name, en.nameBytes)) return why = "a name that is not a plain path", false;
        // Equal names are refused as well as descending ones, so a name has one entry at most and
        // find() may stop at the first match.
        if (previous && compareName(previous, previousBytes, en.name, en.nameBytes) >= 0)
            return why = "names out of order", false;
        previous = en.name;
        previousBytes = en.nameBytes;
        // The size is held against what is left after the offset, since offset + size could wrap.
        // In a file of 108 bytes, an entry at 103 may have 5 bytes but not 6.
        if (en.offset < dataStart || en.offset > bytes || en.size > bytes - en.offset)
            return why = "bytes outside the file", false;
        if (en.mtimeNsec >= 1000000000u) return why = "a bad time", false;
    }
    return true;
}

}  // namespace

// Either resource can be absent: open() drops a pack that fails its checks before the folder is
// opened, and rootFd_ stays -1 where O_PATH does not exist.
PackData::~PackData() {
    if (map_) ::munmap(const_cast<uint8_t*>(map_), mapBytes_);
    if (rootFd_ >= 0) ::close(rootFd_);
}

// root_ is empty or ends in '/', so with "res/" the path "res/a" gives "a" while "res2/a" is not
// held. The root itself is not held either, as nothing would remain of it. `rel` is untouched on
// false.
bool PackData::holds(const std::string& path, std::string& rel) const {
    if (path.size() <= root_.size() || path.compare(0, root_.size(), root_) != 0) return false;
    rel = path.substr(root_.size());
    return true;
}

// Falls back to the joined path when no folder handle could be had, so a failed open of the root
// costs speed, not the result.
bool PackData::statOf(const std::string& rel, struct stat& st) const {
    if (rootFd_ >= 0) return ::fstatat(rootFd_, rel.c_str(), &st, 0) == 0;
    return ::stat((root_ + rel).c_str(), &st) == 0;
}

std::shared_ptr<const PackData> PackData::open(const std::string& root, std::string* why) {
    if (why) why->clear();
    std::string path = folderOf(root) + fileName();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        if (why) *why = st.st_size == 0 && S_ISREG(st.st_mode) ? "empty" : "not a regular file";
        return nullptr;
    }
    size_t bytes = size_t(st.st_size);
    // The mapping outlives the descriptor, which can therefore be closed at once on both outcomes.
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        if (why) *why = "cannot be mapped";
        return nullptr;
    }
    // Takes ownership before the checks, so the early return below unmaps through the destructor.
    std::shared_ptr<PackData> pack(new PackData());
    pack->map_ = static_cast<const uint8_t*>(map);
    pack->mapBytes_ = bytes;
    std::string reason;
    if (!wellFormed(pack->map_, bytes, reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    pack->count_ = get32(pack->map_ + 8);
    pack->root_ = folderOf(root);
#ifdef O_PATH
    pack->rootFd_ = ::open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return pack;
}

// Binary search over [lo, hi). On false, `data` and `bytes` keep what they held.
bool PackData::find(const std::string& rel, int64_t size, int64_t mtimeSec, int64_t mtimeNsec, const uint8_t*& data,
                    size_t& bytes) const {
    size_t lo = 0, hi = count_;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        Entry e = entryAt(map_, mid);
        int c = compareName(e.name, e.nameBytes, rel.data(), rel.size());
        if (c == 0) {
            // A stale entry ends the search, since no other entry can have this name. The
            // nanoseconds count too: a rewrite within the same second that keeps the size is still
            // noticed if they differ.
            if (int64_t(e.size) != size || e.mtimeSec != mtimeSec || int64_t(e.mtimeNsec) != mtimeNsec) return false;
            data = map_ + e.offset;
            bytes = size_t(e.size);
            return true;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

// A listed file that is missing or unreadable fails the whole call before the old archive is
// touched, whereas one with an unfit name, over the size limit or changing during the read is
// merely left out.
bool PackData::write(const std::string& root, std::vector<std::string> files, std::string* why) {
    // The index must be strictly ascending for wellFormed(), so the names are sorted and
    // duplicates dropped before anything is read.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const std::string base = folderOf(root);
    struct Item {
        std::string name;
        std::vector<uint8_t> bytes;
        struct stat st;
    };
    // These bytes and their copy in `out` exist together, so a write needs at least twice the
    // archive's data in memory.
    std::vector<Item> items;
    for (const std::string& name : files) {
        if (!plainName(name.data(), name.size())) continue;  // such a name is never looked up in the archive
        Item it{name, {}, {}};
        const std::string path = base + name;
        if (::stat(path.c_str(), &it.st) != 0 || !S_ISREG(it.st.st_mode)) {
            if (why) *why = "cannot read " + path;
            return false;
        }
        if (uint64_t(it.st.st_size) > kMaxEntryBytes) continue;  // read from disk, as a file not in the archive
        struct stat after;
        if (!FileUtils::readFile(path, it.bytes, size_t(kMaxEntryBytes)) || ::stat(path.c_str(), &after) != 0) {
            if (why) *why = "cannot read " + path;
            return false;
        }
        // Taken only when its size and time are the same before and after the read: a
        // file being written meanwhile is left out, to be read from disk.
        if (after.st_size != it.st.st_size || after.st_mtim.tv_sec != it.st.st_mtim.tv_sec ||
            after.st_mtim.tv_nsec != it.st.st_mtim.tv_nsec || it.bytes.size() != size_t(it.st.st_size))
            continue;
        items.push_back(std::move(it));
    }
    uint64_t names = 0, data = 0;
    for (const Item& it : items) {
        names += it.name.size();
        data += it.bytes.size();
    }
    // Name positions and the entry count are stored in 32 bits; beyond these bounds the casts
    // below would cut them.
    if (items.size() > std::numeric_limits<uint32_t>::max() / kEntryBytes || names > std::numeric_limits<uint32_t>::max()) {
        if (why) *why = "too many files";
        return false;
    }
    std::vector<uint8_t> out;
    const uint64_t dataStart = kHeaderBytes + items.size() * kEntryBytes + names;
    out.reserve(size_t(dataStart + data));
    out.insert(out.end(), kMagic, kMagic + 4);
    put32(out, kVersion);
    put32(out, uint32_t(items.size()));
    put32(out, uint32_t(names));
    // Running positions, advanced in the same order as the two loops below append names and bytes.
    // For "a" with 3 bytes and "b/c" with 5, dataStart is 16 + 80 + 4 = 100; the names start at 0
    // and 1, the data at 100 and 103, and the archive ends at 108.
    uint64_t nameAt = 0, at = dataStart;
    for (const Item& it : items) {
        put32(out, uint32_t(nameAt));
        put32(out, uint32_t(it.name.size()));
        put64(out, at);
        put64(out, it.bytes.size());
        // Goes through a signed 64-bit value, which entryAt() casts back, so times before 1970
        // survive.
        put64(out, uint64_t(int64_t(it.st.st_mtim.tv_sec)));
        put32(out, uint32_t(it.st.st_mtim.tv_nsec));
        put32(out, 0);
        nameAt += it.name.size();
        at += it.bytes.size();
    }
    for (const Item& it : items) out.insert(out.end(), it.name.begin(), it.name.end());
    for (const Item& it : items) out.insert(out.end(), it.bytes.begin(), it.bytes.end());
    // An archive that is already right is left as it is (and keeps its time).
    std::vector<uint8_t> old;
    if (FileUtils::readFile(base + fileName(), old, out.size() + 1) && old == out) return true;
    if (!FileUtils::writeFileAtomically(base + fileName(), out.data(), out.size())) {
        if (why) *why = "cannot write " + base + fileName();
        return false;
    }
    return true;
}

}  // namespace eng
