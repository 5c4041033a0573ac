#include "engine/core/RecentLines.h"

namespace eng {

void RecentLines::add(std::string line) {
    if (lines_.size() >= keep_ + keep_ / 4) {
        // Drop the oldest quarter at once: one move of the rest per keep/4 lines added.
        size_t drop = lines_.size() - keep_ + 1;
        lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(drop));
    }
    lines_.push_back(std::move(line));
    ++total_;
}

void RecentLines::clear() {
    lines_.clear();
    lines_.shrink_to_fit();
    total_ = 0;
}

}  // namespace eng
