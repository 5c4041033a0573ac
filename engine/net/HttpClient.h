// HTTP GET requests. The transfer runs on the client's worker thread; the response is
// always delivered on the main thread, at the start of a frame, through the director's
// task queue — also when the request fails at once (offline, refused address).
//
// Offline (NetConfig has no server) every request fails without touching the network.
// destroyInstance() drops the requests in flight: their callbacks never run. Tests
// destroy the client before Director::reset(); an answer that arrives after a reset
// waits for the next request's delivery.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetConfig.h"

namespace eng {

namespace net { class TransferWorker; }

struct HttpResponse {
    std::string url;
    std::string tag;        // the request's tag
    // The server answered with a 2xx status and the whole body arrived.
    bool succeeded = false;
    // The HTTP status of a complete answer (also 404 and the like); -1 when no complete
    // answer arrived (offline, refused, timed out, body too large, ...).
    long responseCode = -1;
    std::vector<char> data;  // the body of a complete answer, else empty
    NetError errorKind = NetError::None;
    std::string error;       // why it did not succeed, readable; "" when it did
};

struct HttpRequest {
    std::string url;  // absolute http:// or https:// address
    std::string tag;
    // Connect timeout in seconds; 0 = the client's (setTimeoutForConnect).
    double connectTimeout = 0;
    std::function<void(const HttpResponse&)> callback;
};

class HttpClient {
public:
    static HttpClient& getInstance();
    // Drops the instance and every request in flight; the next getInstance() makes a
    // new one.
    static void destroyInstance();

    // Default connect timeout for requests that give none (seconds; starts at 10).
    void setTimeoutForConnect(double seconds);
    double getTimeoutForConnect() const { return connectTimeout_; }

    void send(HttpRequest request);

    // Tests only: blocks until every request sent so far has finished; its response is
    // then queued and runs at the next frame.
    void waitIdle();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    ~HttpClient();

    double connectTimeout_ = 10.0;
    // Shared with queued deliveries; false once this client is gone.
    std::shared_ptr<bool> alive_;
    std::unique_ptr<net::TransferWorker> worker_;
};

}  // namespace eng
