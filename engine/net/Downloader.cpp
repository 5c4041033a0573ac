/*
 * Streams HTTP bodies to disk on a worker thread and swaps each one into place only once it is
 * complete. createDownloadFileTasks checks a unit, opens its temporary file and hands both to a
 * DownloadTransfer, which the worker runs: receive writes the chunks, progress posts byte counts,
 * and finished renames the file or discards it. Results travel back as posted tasks holding a raw
 * owner pointer and the shared alive_ flag. A task must test that flag before touching the owner,
 * and the destructor clears it first.
 */
#include "engine/net/Downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/assets/FileUtils.h"
#include "engine/net/NetConfig.h"
#include "engine/net/Transfer.h"

namespace eng {
namespace fs = std::filesystem;
namespace {

// Progress is reported at most once per this many bytes (and at the end).
constexpr long long kProgressStep = 64 * 1024;

// Compares whole path elements, not characters: with dir /data/app, /data/app/img is inside but
// /data/app2 is not, because "app" and "app2" differ as elements.
bool isInside(const fs::path& dir, const fs::path& p) {
    auto d = dir.lexically_normal(), q = p.lexically_normal();
    auto [di, qi] = std::mismatch(d.begin(), d.end(), q.begin(), q.end());
    // A trailing separator shows up as an empty last element of `d`.
    return di == d.end() || (std::next(di) == d.end() && di->empty());
}

// The reason a destination is refused, or "" when it lies inside the writable directory:
// lexically (no "..", no empty parts) and after following the links of its folder.
std::string checkDestination(const std::string& path) {
    std::string dir = FileUtils::get().getWritablePath();
    if (dir.empty()) return "no writable directory";
    if (path.compare(0, dir.size(), dir) != 0 || !FileUtils::isSafeRelativeName(path.substr(dir.size())))
        return "destination outside the writable directory";
    std::error_code ec;
    fs::path realDir = fs::canonical(dir, ec);
    if (ec) return "writable directory unusable";
    // Only the parent is resolved, since canonical needs an existing path and the destination file
    // may not exist yet.
    fs::path parent = fs::canonical(fs::path(path).parent_path(), ec);
    if (ec) return "destination folder does not exist";
    if (!isInside(realDir, parent)) return "destination outside the writable directory";
    // symlink_status looks at the link itself, so a link to a folder passes here; the later rename
    // replaces the link, not what it points to.
    if (fs::is_directory(fs::symlink_status(path, ec))) return "destination is a folder";
    return "";
}

// The file sits in the destination's own folder so that the rename stays on one file system.
// Process id and counter keep names apart: map.bin in process 812 first gives .map.bin.part-812-1.
std::string tempPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    fs::path p(path);
    std::string name = "." + p.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                       std::to_string(++counter);
    return (p.parent_path() / name).string();
}

class DownloadTransfer : public net::Transfer {
public:
    DownloadTransfer(std::shared_ptr<bool> alive, Downloader* owner, DownloadTask task, std::string temp, int fd)
        : alive_(std::move(alive)), owner_(owner), task_(std::move(task)), temp_(std::move(temp)), fd_(fd) {}

    ~DownloadTransfer() override { discard(); }

    void finished(int code) override {
        long status = code == 0 ? responseCode() : 0;
        DownloadFailure failure{NetError::Other, 0, ""};
        // Tested before the transfer code, so a disk error saved by receive is reported even when
        // the code is nonzero as well.
        if (writeFailed_) {
            failure = {NetError::File, 0, "writing " + temp_ + " failed: " + writeError_};
        } else if (code != 0) {
            failure = {classify(code), 0, errorText(code)};
        } else if (status < 200 || status >= 300) {
            // fsync comes before the rename so the final name is not given to data still waiting
            // in memory. fd_ becomes -1 as it is closed, which keeps discard from closing it
            // twice; if fsync fails, fd_ is still open and discard closes it.
            failure = {NetError::HttpStatus, status, "HTTP status " + std::to_string(status)};
        } else if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0) {
            failure = {NetError::File, 0, "writing " + temp_ + " failed: " + std::strerror(errno)};
        } else if (std::rename(temp_.c_str(), task_.storagePath.c_str()) != 0) {
            failure = {NetError::File, 0, "renaming to " + task_.storagePath + " failed: " + std::strerror(errno)};
        } else {
            // The temporary name is gone after the rename; clearing it makes the destructor's
            // discard skip the unlink.
            temp_.clear();
            net::postFromWorker([alive = alive_, owner = owner_, task = task_] {
                if (*alive && owner->onFileTaskSuccess) owner->onFileTaskSuccess(task);
            });
            return;
        }
        discard();
        net::postFromWorker([alive = alive_, owner = owner_, task = task_, failure] {
            if (*alive && owner->onTaskError) owner->onTaskError(task, failure);
        });
    }

    void dropped() override { discard(); }

protected:
    // write may take only part of a chunk: if it accepts 600 of 1000 bytes, the next round writes
    // the remaining 400 from the advanced pointer. An interrupted call is simply repeated.
    bool receive(const char* data, size_t size) override {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                writeFailed_ = true;
                writeError_ = n < 0 ? std::strerror(errno) : "nothing written";
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // With a step of 65536, counts of 40000, 70000 and 100000 post only 70000; the next is due at
    // 135536, or earlier when received equals expected. Repeated counts, and zero, are dropped by
    // the first test.
    void progress(long long received, long long expected) override {
        if (received <= posted_) return;
        if (received - posted_ < kProgressStep && received != expected) return;
        posted_ = received;
        net::postFromWorker([alive = alive_, owner = owner_, task = task_, received, expected] {
            if (*alive && owner->onTaskProgress) owner->onTaskProgress(task, received, expected);
        });
    }

private:
    // Closes and removes the temporary file, if it is still there.
    void discard() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    std::shared_ptr<bool> alive_;
    Downloader* owner_;
    DownloadTask task_;
    std::string temp_;
    int fd_;
    long long posted_ = 0;
    bool writeFailed_ = false;
    std::string writeError_;
};

}  // namespace

Downloader::Downloader() : alive_(std::make_shared<bool>(true)), worker_(std::make_unique<net::TransferWorker>()) {}

Downloader::~Downloader() {
    *alive_ = false;
    // The flag is already false here, so a result posted while the worker shuts down finds it
    // cleared and leaves the owner alone.
    worker_.reset();
}

// Zero, negative and NaN values fail the comparison and leave the old timeout in place.
void Downloader::setConnectTimeout(double seconds) {
    if (seconds > 0) connectTimeout_ = seconds;
}

// Posting keeps the error handler from running inside createDownloadFileTasks, so early refusals
// reach the caller the same way as worker failures.
void Downloader::fail(const DownloadTask& task, DownloadFailure failure) {
    net::postFromMain([alive = alive_, this, task, failure = std::move(failure)] {
        if (*alive && onTaskError) onTaskError(task, failure);
    });
}

// Units are independent: a refused one reports its own error and the loop goes on with the next.
void Downloader::createDownloadFileTasks(const std::vector<DownloadUnit>& units, const std::string& batchTag) {
    for (const DownloadUnit& unit : units) {
        DownloadTask task{unit.customId, unit.srcUrl, unit.storagePath, batchTag};
        if (NetConfig::isOffline()) {
            fail(task, {NetError::Offline, 0, "offline: no feed server is set"});
            continue;
        }
        if (!NetConfig::isAllowedUrl(unit.srcUrl)) {
            fail(task, {NetError::Refused, 0, "refused address (only http and https are allowed)"});
            continue;
        }
        std::string why = checkDestination(unit.storagePath);
        if (!why.empty()) {
            fail(task, {NetError::Refused, 0, why + ": " + unit.storagePath});
            continue;
        }
        std::string temp = tempPathFor(unit.storagePath);
        // O_EXCL makes open fail if the name already exists, so an existing file is not written
        // into.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            fail(task, {NetError::File, 0, "cannot create " + temp + ": " + std::strerror(errno)});
            continue;
        }
        // The transfer owns the descriptor and the temporary file from here on, so later failure
        // paths must not close or unlink them separately.
        auto t = std::make_unique<DownloadTransfer>(alive_, this, task, temp, fd);
        if (!t->setUp(unit.srcUrl, net::TransferLimits::fromConfig(connectTimeout_))) {
            t.reset();  // removes the temporary file
            fail(task, {NetError::Other, 0, "the transfer could not be set up"});
            continue;
        }
        worker_->add(std::move(t));
    }
}

void Downloader::waitIdle() { worker_->waitIdle(); }

}  // namespace eng
