// Downloads files into the writable directory, in batches. Each unit is fetched on the
// downloader's worker thread into a temporary file beside its destination, which is
// renamed over the destination only when the whole body arrived with a 2xx status; on
// any failure the temporary file is removed and the destination left as it was.
//
// Every outcome — success, error, progress — is delivered on the main thread through
// the director's task queue. Destinations outside the writable directory are refused;
// offline (NetConfig has no server) every unit fails at once. Destroying the downloader
// drops the units in flight: no handler runs for them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetConfig.h"

namespace eng {

namespace net { class TransferWorker; }

struct DownloadUnit {
    std::string srcUrl;       // http:// or https://
    std::string storagePath;  // absolute path inside the writable directory
    std::string customId;     // the key the handlers see
};

struct DownloadTask {
    std::string identifier;   // the unit's customId
    std::string requestURL;
    std::string storagePath;
    std::string batchTag;
};

struct DownloadFailure {
    NetError kind = NetError::Other;
    long httpStatus = 0;  // for NetError::HttpStatus
    std::string message;
};

class Downloader {
public:
    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    std::function<void(const DownloadTask&)> onFileTaskSuccess;
    std::function<void(const DownloadTask&, const DownloadFailure&)> onTaskError;
    // Bytes received so far and expected (-1 when the server did not say).
    std::function<void(const DownloadTask&, int64_t received, int64_t expected)> onTaskProgress;

    // Connect timeout in seconds for later batches (starts at 10).
    void setConnectTimeout(double seconds);

    void createDownloadFileTasks(const std::vector<DownloadUnit>& units, const std::string& batchTag = "");

    // Tests only: blocks until every unit started so far has finished; its outcome is
    // then queued and runs at the next frame.
    void waitIdle();

private:
    void fail(const DownloadTask& task, DownloadFailure failure);

    double connectTimeout_ = 10.0;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<net::TransferWorker> worker_;
};

}  // namespace eng
