// PackData: the bytes of the pack's files in one file (".pack-data" in the resource root,
// docs/pack-data.md), written by the build beside the pack's list after each bake.
//
// A chapter reads a few hundred small files of the pack (pictures, their run forms, scene
// files), and opening, sizing, reading and closing each costs more than its bytes: about
// 3 ms of a headless chapter. From one mapped file a read is a look-up and a copy.
//
// The loose files stay the pack: every entry holds the size and modification time its
// file had when it was written, and a read takes the entry only while the file still has
// them (one stat, which also gives the read's stamp). A file changed, replaced or removed
// since is read, or missed, as without the archive. A damaged archive is not used at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stat;

namespace eng {

class PackData {
public:
    // The archive's file name, in the resource root.
    static const char* fileName() { return ".pack-data"; }

    // Maps root/.pack-data and checks it whole (header, index, every entry inside the
    // file, names sorted and plain); null when there is none, with `why` empty, or when
    // it is unusable, with the reason.
    static std::shared_ptr<const PackData> open(const std::string& root, std::string* why = nullptr);

    // Writes root/.pack-data from the files named (paths from the root, '/' between
    // folders), each with its size and modification time as they are now; through a
    // temporary file renamed over the old one. False when a file cannot be read.
    static bool write(const std::string& root, std::vector<std::string> files, std::string* why = nullptr);

    ~PackData();
    PackData(const PackData&) = delete;
    PackData& operator=(const PackData&) = delete;

    // The bytes of `rel` when the archive holds it and the file there still has the size
    // and modification time recorded: true, with `data` and `size` pointing into the
    // mapping (valid while this object lives).
    bool find(const std::string& rel, int64_t size, int64_t mtimeSec, int64_t mtimeNsec, const uint8_t*& data,
              size_t& bytes) const;

    // stat() of root() + rel, looked up from the root's folder held open (a path of the
    // pack walks its folders from the root only).
    bool statOf(const std::string& rel, struct stat& st) const;

    // Whether `path` lies below root(), and its part from there.
    bool holds(const std::string& path, std::string& rel) const;

    const std::string& root() const { return root_; }

private:
    PackData() = default;
    std::string root_;
    const uint8_t* map_ = nullptr;
    size_t mapBytes_ = 0;
    size_t count_ = 0;
    int rootFd_ = -1;
};

}  // namespace eng
