// The machinery under HttpClient and Downloader: one worker thread per owner driving
// libcurl transfers, and the rules every transfer shares (http/https only, also after a
// redirect; timeouts; body size limit).
//
// Completions reach the main thread through the director's task queue, but a worker
// never touches the director itself (it may be reset meanwhile): it leaves results in
// an inbox, and a task on the queue, re-queued every frame while transfers are under
// way, runs what the inbox holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/NetConfig.h"

typedef void CURL;
typedef void CURLM;

namespace eng::net {

// Main thread: queue fn to run at the start of the next frame.
void postFromMain(std::function<void()> fn);
// Worker thread: the same, through the inbox (runs at the first frame after this call).
void postFromWorker(std::function<void()> fn);

// Limits a transfer is made with, taken from NetConfig on the main thread.
struct TransferLimits {
    long connectTimeoutMs = 10000;
    long readTimeoutS = 15;
    long totalTimeoutMs = 120000;
    size_t maxBodyBytes = size_t(8) << 20;
    static TransferLimits fromConfig(double connectTimeoutSeconds);
};

// One transfer. Subclasses receive the body and report the result.
struct TransferAccess;  // the browser's fetch glue (engine/backend/web) feeds transfers

class Transfer {
public:
    virtual ~Transfer();

    // Creates the curl handle for `url` with the shared rules; false if curl refused.
    bool setUp(const std::string& url, const TransferLimits& limits);
    CURL* handle() const { return easy_; }

    // Worker thread: the transfer ended with curl result `code` (0 = it completed).
    virtual void finished(int code) = 0;
    // The owner went away before the transfer finished; nothing is delivered.
    virtual void dropped() {}

protected:
    // Worker thread: body bytes. Return false to abort the transfer.
    virtual bool receive(const char* data, size_t size) = 0;
    // Worker thread: bytes received so far and expected (-1 unknown).
    virtual void progress(long long received, long long expected) {}

    // After finished(): the HTTP status (0 when none) and a readable error for `code`.
    long responseCode() const;
    std::string errorText(int code) const;
    // What kind of failure curl result `code` (not 0) is.
    NetError classify(int code) const;
    bool bodyTooLarge() const { return tooLarge_; }
    size_t maxBodyBytes() const { return limits_.maxBodyBytes; }

private:
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, long long total, long long now, long long, long long);

    friend struct TransferAccess;

    CURL* easy_ = nullptr;
    TransferLimits limits_;
    size_t received_ = 0;
    bool tooLarge_ = false;
    char errorBuffer_[256] = {};
};

// Runs transfers on one thread, started on first use. Destroying it drops every transfer
// that has not finished (and joins the thread).
class TransferWorker {
public:
    TransferWorker() = default;
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    void add(std::unique_ptr<Transfer> transfer);
    // Blocks until every transfer added so far has finished and posted its result.
    void waitIdle();

private:
    friend struct TransferAccess;
    void run();

    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    size_t pending_ = 0;
    bool stopping_ = false;
    CURLM* multi_ = nullptr;
    std::thread thread_;
};

}  // namespace eng::net
