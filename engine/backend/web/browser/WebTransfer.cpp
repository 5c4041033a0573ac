// The network transfers of a browser page: the same classes as engine/net/Transfer.h,
// driven by the browser's fetch() instead of libcurl and a worker thread. Everything runs
// on the page's one thread: fetch's callbacks hand the body over as it arrives, and each
// result reaches the game through the director's task queue at the next frame, as on the
// desktop.
//
// The shared rules hold: http and https only (fetch itself refuses other schemes, also
// after a redirect), the body size limit (checked against Content-Length and while
// reading), the timeouts (fetch has no separate connect phase: the connect timeout runs
// until the answer's headers arrive, the read timeout between body pieces). A feed
// server on another origin must allow the page's origin (CORS), or the request fails as
// a connect failure.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/director/Director.h"
#include "engine/net/NetConfig.h"
#include "engine/net/Transfer.h"

EM_JS(void, js_fetch_start, (int id, const char* url, double connectMs, double readMs, double totalMs, double maxBytes),
      { Module.page.net.start(id, UTF8ToString(url), connectMs, readMs, totalMs, maxBytes); });
EM_JS(void, js_fetch_abort, (int id), { Module.page.net.abort(id); });

namespace eng::net {
namespace {

// What a transfer ended with; curl's numbers, so logs read alike on both front-ends.
enum Code : int {
    kOk = 0,
    kConnect = 7,
    kAbortedByReceiver = 23,
    kTimedOut = 28,
    kOther = 56,
    kTooLarge = 63,
};

// Fetches in flight, by the id the page knows them by.
struct Live {
    TransferWorker* worker;
    Transfer* transfer;
    long status = 0;
    bool headers = false;  // the answer's headers had arrived (for the kind of a timeout)
};
std::map<int, Live>& live() {
    static std::map<int, Live> m;
    return m;
}
int g_nextId = 1;

// The answer of a finished transfer, kept while its owner reads it in finished().
struct Answer {
    long status = 0;
    bool headers = false;
};
std::map<const Transfer*, Answer>& answers() {
    static std::map<const Transfer*, Answer> m;
    return m;
}

}  // namespace

struct TransferAccess {
    static const std::string* url(const Transfer& t) { return static_cast<const std::string*>(t.easy_); }
    static const TransferLimits& limits(const Transfer& t) { return t.limits_; }
    // The body piece goes through the same size check as curl's writes; false = stop.
    static bool write(Transfer& t, char* data, size_t n) { return Transfer::onWrite(data, 1, n, &t) == n; }
    static void progress(Transfer& t, long long received, long long expected) {
        Transfer::onProgress(&t, expected, received, 0, 0);
    }
    static void setError(Transfer& t, const std::string& message) {
        std::snprintf(t.errorBuffer_, sizeof t.errorBuffer_, "%s", message.c_str());
    }
    static void markTooLarge(Transfer& t) { t.tooLarge_ = true; }
    // Takes a finished transfer off its worker's list (destroying it).
    static void release(TransferWorker& w, Transfer* t) {
        for (auto it = w.incoming_.begin(); it != w.incoming_.end(); ++it) {
            if (it->get() != t) continue;
            w.incoming_.erase(it);
            if (w.pending_ > 0) --w.pending_;
            return;
        }
    }
};

void postFromMain(std::function<void()> fn) { Director::get().scheduler().performInMainThread(std::move(fn)); }
// There is no worker thread: "from the worker" is the page's thread between frames.
void postFromWorker(std::function<void()> fn) { postFromMain(std::move(fn)); }

TransferLimits TransferLimits::fromConfig(double connectTimeoutSeconds) {
    auto ms = [](double s) { return s > 0 ? long(std::ceil(std::min(s, 86400.0) * 1000.0)) : 1L; };
    TransferLimits l;
    l.connectTimeoutMs = ms(connectTimeoutSeconds);
    l.readTimeoutS = std::max(1L, (ms(NetConfig::readTimeout()) + 999) / 1000);
    l.totalTimeoutMs = ms(NetConfig::totalTimeout());
    l.maxBodyBytes = NetConfig::maxBodyBytes();
    return l;
}

Transfer::~Transfer() {
    delete static_cast<std::string*>(easy_);
    answers().erase(this);
}

bool Transfer::setUp(const std::string& url, const TransferLimits& limits) {
    if (!NetConfig::isAllowedUrl(url)) return false;
    limits_ = limits;
    delete static_cast<std::string*>(easy_);
    easy_ = new std::string(url);  // the handle holds the address until the fetch starts
    return true;
}

size_t Transfer::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    if (n > t->limits_.maxBodyBytes - t->received_) {
        t->tooLarge_ = true;
        return 0;
    }
    t->received_ += n;
    return t->receive(data, n) ? n : 0;
}

int Transfer::onProgress(void* self, long long total, long long now, long long, long long) {
    static_cast<Transfer*>(self)->progress(now, total > 0 ? total : -1);
    return 0;
}

long Transfer::responseCode() const {
    auto it = answers().find(this);
    return it == answers().end() ? 0 : it->second.status;
}

std::string Transfer::errorText(int code) const {
    if (tooLarge_ || code == kTooLarge) return "body larger than " + std::to_string(limits_.maxBodyBytes) + " bytes";
    if (errorBuffer_[0]) return errorBuffer_;
    switch (code) {
        case kConnect: return "the server could not be reached";
        case kTimedOut: return "timed out";
        case kAbortedByReceiver: return "the receiver stopped the transfer";
        default: return "the transfer failed";
    }
}

NetError Transfer::classify(int code) const {
    if (tooLarge_ || code == kTooLarge) return NetError::TooLarge;
    switch (code) {
        case kConnect: return NetError::Connect;
        case kTimedOut: {
            auto it = answers().find(this);
            return it != answers().end() && it->second.headers ? NetError::ReadTimeout : NetError::ConnectTimeout;
        }
        default: return NetError::Other;
    }
}

TransferWorker::~TransferWorker() {
    // Whatever is still running is dropped: nothing of it is delivered.
    for (auto it = live().begin(); it != live().end();) {
        if (it->second.worker != this) {
            ++it;
            continue;
        }
        js_fetch_abort(it->first);
        it = live().erase(it);
    }
    for (auto& t : incoming_) t->dropped();
    incoming_.clear();
    pending_ = 0;
}

void TransferWorker::add(std::unique_ptr<Transfer> transfer) {
    const std::string* url = TransferAccess::url(*transfer);
    if (!url) {
        transfer->finished(kOther);
        return;
    }
    int id = g_nextId++;
    Transfer* t = transfer.get();
    live()[id] = Live{this, t};
    incoming_.push_back(std::move(transfer));
    ++pending_;
    const TransferLimits& l = TransferAccess::limits(*t);
    js_fetch_start(id, url->c_str(), double(l.connectTimeoutMs), double(l.readTimeoutS) * 1000.0,
                   double(l.totalTimeoutMs), double(l.maxBodyBytes));
}

// A page cannot block: requests finish at the page's pace (tests wait in frames).
void TransferWorker::waitIdle() {}

void TransferWorker::run() {}

}  // namespace eng::net

// --- called by the page (page.js) ------------------------------------------------------------

using namespace eng::net;

extern "C" {

// The answer's headers: its status and its length (-1 unknown). Returns 0 when the
// transfer is to stop (gone, or the announced body is too large).
EMSCRIPTEN_KEEPALIVE int web_fetch_headers(int id, int status, double length) {
    auto it = live().find(id);
    if (it == live().end()) return 0;
    it->second.status = status;
    it->second.headers = true;
    Transfer& t = *it->second.transfer;
    if (length >= 0 && length > double(TransferAccess::limits(t).maxBodyBytes)) {
        TransferAccess::markTooLarge(t);
        return 0;
    }
    return 1;
}

// A piece of the body (the page frees it). Returns 0 when the transfer is to stop.
EMSCRIPTEN_KEEPALIVE int web_fetch_data(int id, char* data, int size, double received, double expected) {
    auto it = live().find(id);
    if (it == live().end() || size < 0) return 0;
    Transfer& t = *it->second.transfer;
    if (!TransferAccess::write(t, data, size_t(size))) return 0;
    TransferAccess::progress(t, (long long)received, (long long)expected);
    return 1;
}

// The end of transfer `id`: code 0 = the whole body arrived; else why not, with a
// message ("" for none). The transfer is destroyed.
EMSCRIPTEN_KEEPALIVE void web_fetch_done(int id, int code, const char* message) {
    auto it = live().find(id);
    if (it == live().end()) return;
    Live entry = it->second;
    live().erase(it);
    Transfer& t = *entry.transfer;
    answers()[&t] = Answer{entry.status, entry.headers};
    if (message && *message) TransferAccess::setError(t, message);
    t.finished(code);
    TransferAccess::release(*entry.worker, &t);
}

}  // extern "C"
