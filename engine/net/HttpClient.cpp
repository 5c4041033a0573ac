/*
 * Sends HTTP GET requests for the main thread and brings each outcome back as a queued task.
 * send() either queues a failure at once or hands an HttpTransfer to the worker, which collects
 * the body and then posts the response. Both routes end in delivery(), which looks at the shared
 * alive flag when the task runs, not when it is queued. The worker thread passes that flag along
 * without reading it, so a plain bool is enough.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/NetConfig.h"
#include "engine/net/Transfer.h"

namespace eng {
namespace {

HttpClient*& instance() {
    static HttpClient* p = nullptr;
    return p;
}

using Callback = std::function<void(const HttpResponse&)>;

// The response as a main-thread task that does nothing once the client is gone.
std::function<void()> delivery(std::shared_ptr<bool> alive, Callback callback, HttpResponse response) {
    // Holds its own share of the flag, so it can outlive the client. A client created later has a
    // new flag and does not revive old responses.
    return [alive = std::move(alive), callback = std::move(callback), response = std::move(response)] {
        if (*alive && callback) callback(response);
    };
}

class HttpTransfer : public net::Transfer {
public:
    HttpTransfer(std::shared_ptr<bool> alive, Callback cb, HttpResponse r)
        : alive_(std::move(alive)), callback_(std::move(cb)), response_(std::move(r)) {}

    // Runs on the worker while the curl handle still exists, which responseCode() and classify()
    // need. A complete 404 keeps its body and its status but has succeeded false and HttpStatus.
    void finished(int code) override {
        if (code == 0) {
            response_.responseCode = responseCode();
            response_.succeeded = response_.responseCode >= 200 && response_.responseCode < 300;
            if (!response_.succeeded) {
                response_.errorKind = NetError::HttpStatus;
                response_.error = "HTTP status " + std::to_string(response_.responseCode);
            }
        } else {
            // A half-received answer is no answer: the caller must not mistake a
            // truncated body for the real one.
            response_.responseCode = -1;
            response_.data.clear();
            response_.errorKind = classify(code);
            response_.error = errorText(code);
        }
        // Moves the members out, so this can happen only once per transfer.
        net::postFromWorker(delivery(std::move(alive_), std::move(callback_), std::move(response_)));
    }

    // The client is gone, so the callback never runs; it is still sent to the main
    // thread, because whatever it captured must be released there.
    void dropped() override { net::postFromWorker(delivery(std::move(alive_), std::move(callback_), std::move(response_))); }

protected:
    bool receive(const char* data, size_t size) override {
        // onWrite() has checked the size limit before calling this, so the buffer stays within it.
        response_.data.insert(response_.data.end(), data, data + size);
        return true;
    }

private:
    std::shared_ptr<bool> alive_;
    Callback callback_;
    HttpResponse response_;
};

}  // namespace

HttpClient& HttpClient::getInstance() {
    HttpClient*& p = instance();
    if (!p) p = new HttpClient();
    return *p;
}

void HttpClient::destroyInstance() {
    HttpClient*& p = instance();
    delete p;
    // Without this the next getInstance() would return the deleted client.
    p = nullptr;
}

HttpClient::HttpClient() : alive_(std::make_shared<bool>(true)), worker_(std::make_unique<net::TransferWorker>()) {}

HttpClient::~HttpClient() {
    *alive_ = false;
    worker_.reset();  // stops the thread and drops what is still running
}

void HttpClient::setTimeoutForConnect(double seconds) {
    // Zero, a negative number or NaN leaves the previous value in place.
    if (seconds > 0) connectTimeout_ = seconds;
}

void HttpClient::send(HttpRequest request) {
    HttpResponse response;
    response.url = request.url;
    response.tag = request.tag;
    // Tested before the address, so while offline even a malformed URL reports Offline.
    if (NetConfig::isOffline()) {
        response.errorKind = NetError::Offline;
        response.error = "offline: no feed server is set";
        net::postFromMain(delivery(alive_, std::move(request.callback), std::move(response)));
        return;
    }
    if (!NetConfig::isAllowedUrl(request.url)) {
        response.errorKind = NetError::Refused;
        response.error = "refused address (only http and https are allowed)";
        net::postFromMain(delivery(alive_, std::move(request.callback), std::move(response)));
        return;
    }
    // With a client default of 10, a request asking for 3 gets 3 seconds and one asking for 0 gets
    // 10.
    auto limits = net::TransferLimits::fromConfig(request.connectTimeout > 0 ? request.connectTimeout
                                                                             : connectTimeout_);
    // Callback and response are copied, not moved, because the failure branch below still needs
    // both.
    auto t = std::make_unique<HttpTransfer>(alive_, request.callback, response);
    if (!t->setUp(request.url, limits)) {
        response.errorKind = NetError::Other;
        response.error = "the transfer could not be set up";
        net::postFromMain(delivery(alive_, std::move(request.callback), std::move(response)));
        return;
    }
    worker_->add(std::move(t));
}

void HttpClient::waitIdle() { worker_->waitIdle(); }

}  // namespace eng
