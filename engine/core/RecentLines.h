// RecentLines: the tail of a log kept in memory so that tests and diagnostics can read it
// back, while the whole log goes to its sink. At least the last `keep` lines are kept and
// never more than keep + keep / 4: older lines are dropped in batches, so adding a line
// stays cheap and memory stays bounded however long the process runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class RecentLines {
public:
    explicit RecentLines(size_t keep) : keep_(keep > 0 ? keep : 1) {}

    void add(std::string line);
    // The kept lines, oldest first.
    const std::vector<std::string>& lines() const { return lines_; }
    // Lines added since the start (or the last clear), dropped ones included.
    uint64_t total() const { return total_; }
    // The number (0-based, counted like total()) of the oldest kept line.
    uint64_t firstKept() const { return total_ - lines_.size(); }
    size_t keep() const { return keep_; }
    void clear();

private:
    size_t keep_;
    std::vector<std::string> lines_;
    uint64_t total_ = 0;
};

}  // namespace eng
