/*
 * Loads libcurl at run time, drives transfers on a worker thread and carries their results to the
 * main thread. A transfer is prepared with setUp() and passed to add(), which starts the thread on
 * first use; run() then gives it to curl's multi handle and calls finished() when curl reports its
 * end. Results go into the inbox, which pump() empties on the main thread. A result must be posted
 * before g_inFlight drops, or pump() could stop too early. Each worker's mutex_ guards its queue
 * and counters, while the inbox has a separate mutex.
 */
#include "engine/net/Transfer.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <chrono>
#include <thread>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/net/NetConfig.h"

namespace eng::net {
namespace {

// libcurl is opened on the first transfer, not at start-up: it and the libraries it
// brings cost a process several milliseconds to load, and most runs (every headless
// chapter) never download. Without it, every transfer fails as curl refusing would.
struct Curl {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    // This and easy_getinfo are variadic in curl and must stay so here: calling them through a
    // fixed-argument pointer type is undefined.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned, int, int*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    // True only when every function above was found; otherwise none of the pointers may be called.
    bool ok = false;
};

const Curl& curl() {
    // Initialised once even if two threads arrive together. A failed load is remembered too and
    // not tried again.
    static const Curl api = [] {
        Curl c;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return c;
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // The chain stops at the first missing name, so a libcurl that lacks one of these
        // functions counts as no libcurl at all.
        c.ok = get(c.global_init, "curl_global_init") && get(c.easy_init, "curl_easy_init") &&
               get(c.easy_cleanup, "curl_easy_cleanup") && get(c.easy_setopt, "curl_easy_setopt") &&
               get(c.easy_getinfo, "curl_easy_getinfo") && get(c.easy_strerror, "curl_easy_strerror") &&
               get(c.multi_init, "curl_multi_init") && get(c.multi_cleanup, "curl_multi_cleanup") &&
               get(c.multi_add_handle, "curl_multi_add_handle") &&
               get(c.multi_remove_handle, "curl_multi_remove_handle") &&
               get(c.multi_perform, "curl_multi_perform") && get(c.multi_info_read, "curl_multi_info_read") &&
               get(c.multi_poll, "curl_multi_poll") && get(c.multi_wakeup, "curl_multi_wakeup");
        return c;  // the library stays open for the process
    }();
    return api;
}

// The calls below, each answering as a refusal when libcurl could not be opened.
CURL* easyInit() { return curl().ok ? curl().easy_init() : nullptr; }
void easyCleanup(CURL* e) {
    if (curl().ok && e) curl().easy_cleanup(e);
}
// The value reaches a variadic function with exactly the type given, so numeric options need a
// long (1L, not 1) or a curl_off_t.
template <class V>
CURLcode easySetopt(CURL* e, CURLoption o, V v) {
    return curl().ok ? curl().easy_setopt(e, o, v) : CURLE_FAILED_INIT;
}
// v must point to the type that the item writes, such as long for the response code.
template <class V>
CURLcode easyGetinfo(CURL* e, CURLINFO i, V v) {
    return curl().ok ? curl().easy_getinfo(e, i, v) : CURLE_FAILED_INIT;
}
const char* easyStrerror(CURLcode c) { return curl().ok ? curl().easy_strerror(c) : "libcurl is not available"; }
CURLM* multiInit() { return curl().ok ? curl().multi_init() : nullptr; }
CURLMcode multiCleanup(CURLM* m) { return curl().ok && m ? curl().multi_cleanup(m) : CURLM_BAD_HANDLE; }
CURLMcode multiAddHandle(CURLM* m, CURL* e) { return curl().ok && m ? curl().multi_add_handle(m, e) : CURLM_BAD_HANDLE; }
CURLMcode multiRemoveHandle(CURLM* m, CURL* e) {
    return curl().ok && m ? curl().multi_remove_handle(m, e) : CURLM_BAD_HANDLE;
}
CURLMcode multiPerform(CURLM* m, int* running) {
    if (curl().ok && m) return curl().multi_perform(m, running);
    *running = 0;
    return CURLM_BAD_HANDLE;
}
CURLMsg* multiInfoRead(CURLM* m, int* left) {
    if (curl().ok && m) return curl().multi_info_read(m, left);
    *left = 0;
    return nullptr;
}
CURLMcode multiPoll(CURLM* m, struct curl_waitfd fds[], unsigned n, int ms, int* ret) {
    if (curl().ok && m) return curl().multi_poll(m, fds, n, ms, ret);
    // Keeps the loop in run() from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // nothing to wait for but time
    return CURLM_BAD_HANDLE;
}
CURLMcode multiWakeup(CURLM* m) { return curl().ok && m ? curl().multi_wakeup(m) : CURLM_BAD_HANDLE; }

// curl_global_init() must precede other curl use and is not thread-safe in every libcurl, hence
// call_once.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl().ok) curl().global_init(CURL_GLOBAL_DEFAULT);
    });
}

// Rounds up, so 0.0004 s gives 1 ms. Zero, negative and NaN also give 1, because curl takes a
// timeout of 0 as its own default or as no limit. The cap is 24 hours, which also keeps the cast
// in range where long has 32 bits.
long toMs(double seconds) {
    if (!(seconds > 0)) return 1;
    double ms = std::ceil(seconds * 1000.0);
    return ms > 86400000.0 ? 86400000L : static_cast<long>(ms);
}

}  // namespace

// --- delivery to the main thread -------------------------------------------------------

namespace {

// Never destroyed: a worker of a client nobody destroyed may still post while the
// process exits.
struct Inbox {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};
Inbox& inbox() {
    static Inbox* box = new Inbox;
    return *box;
}
std::atomic<int> g_inFlight{0};  // transfers added and not yet finished or dropped
// Main thread only: whether a pump task is queued, and which one.
bool g_pumpQueued = false;
unsigned g_pumpGeneration = 0;

// Lives as long as some copy of the queued pump task; a director reset that drops the
// task drops this too, and the next transfer queues a new pump.
struct PumpToken {
    unsigned generation;
    ~PumpToken() {
        if (generation == g_pumpGeneration) g_pumpQueued = false;
    }
};

void queuePump(std::shared_ptr<PumpToken> token);

void pump(const std::shared_ptr<PumpToken>& token) {
    std::vector<std::function<void()>> batch;
    {
        // The lock covers only the swap. A task may destroy a client, whose worker must post its
        // dropped transfers before it can be joined; holding the lock while tasks run would
        // deadlock there.
        std::lock_guard<std::mutex> lock(inbox().mutex);
        batch.swap(inbox().items);
    }
    for (auto& fn : batch) fn();
    bool more;
    {
        std::lock_guard<std::mutex> lock(inbox().mutex);
        // A worker posts first and lowers g_inFlight afterwards. If the list is empty here while a
        // result is still to come, the counter is therefore still above zero and the pump goes on.
        more = !inbox().items.empty() || g_inFlight.load() > 0;
    }
    if (more) {
        queuePump(token);
    } else {
        g_pumpQueued = false;
        ++g_pumpGeneration;  // this token's end no longer speaks for the flag
    }
}

void queuePump(std::shared_ptr<PumpToken> token) {
    Engine::get().mainThread().post([token = std::move(token)] { pump(token); });
}

// Main thread.
void ensurePump() {
    if (g_pumpQueued) return;
    g_pumpQueued = true;
    queuePump(std::make_shared<PumpToken>(PumpToken{++g_pumpGeneration}));
}

}  // namespace

void postFromMain(std::function<void()> fn) { Engine::get().mainThread().post(std::move(fn)); }

// Does not wake the main thread. The result is found because the transfer still counts in
// g_inFlight, which keeps the pump queued.
void postFromWorker(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(inbox().mutex);
    inbox().items.push_back(std::move(fn));
}

TransferLimits TransferLimits::fromConfig(double connectTimeoutSeconds) {
    TransferLimits l;
    l.connectTimeoutMs = toMs(connectTimeoutSeconds);
    // curl takes this limit in whole seconds, so it is rounded up: 1.2 s is 1200 ms, and (1200 +
    // 999) / 1000 gives 2, while 15 s stays 15. It must not reach 0, which turns the check off in
    // curl.
    l.readTimeoutS = std::max(1L, (toMs(NetConfig::readTimeout()) + 999) / 1000);
    l.totalTimeoutMs = toMs(NetConfig::totalTimeout());
    l.maxBodyBytes = NetConfig::maxBodyBytes();
    return l;
}

// The handle must have left the multi handle by now; run() removes it before it destroys a
// transfer.
Transfer::~Transfer() {
    if (easy_) easyCleanup(easy_);
}

// Call this before add(). curl keeps pointers to this object and its error buffer, so the transfer
// must stay at one address; moving the unique_ptr is fine. After a failure the destructor frees
// the handle.
bool Transfer::setUp(const std::string& url, const TransferLimits& limits) {
    globalInit();
    limits_ = limits;
    easy_ = easyInit();
    if (!easy_) return false;
    bool ok = true;
    // One refused option makes the whole set-up fail, so no transfer runs with a rule missing, for
    // instance when libcurl does not know the option.
    auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
    set(easySetopt(easy_, CURLOPT_URL, url.c_str()));
    // Only the web: neither the first address nor any redirect may reach file:, ftp:, ...
    set(easySetopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(easySetopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(easySetopt(easy_, CURLOPT_FOLLOWLOCATION, 1L));
    set(easySetopt(easy_, CURLOPT_MAXREDIRS, 5L));
    set(easySetopt(easy_, CURLOPT_NOSIGNAL, 1L));
    // Loopback servers (tests, a developer's feed server) are never reached via a proxy.
    set(easySetopt(easy_, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"));
    set(easySetopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs));
    set(easySetopt(easy_, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs));
    // A peer that accepted the connection but sends nothing fails after the read timeout.
    set(easySetopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(easySetopt(easy_, CURLOPT_LOW_SPEED_TIME, limits.readTimeoutS));
    set(easySetopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes)));
    set(easySetopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onWrite));
    set(easySetopt(easy_, CURLOPT_WRITEDATA, this));
    set(easySetopt(easy_, CURLOPT_NOPROGRESS, 0L));
    set(easySetopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress));
    set(easySetopt(easy_, CURLOPT_XFERINFODATA, this));
    set(easySetopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_));
    return ok;
}

size_t Transfer::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    // received_ never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and
    // 90 received, 10 more bytes pass and 11 are refused. Returning 0 makes curl report only a
    // write error, so tooLarge_ keeps the real cause.
    size_t n = size * count;
    // A body without a length (chunked) is checked here as it arrives.
    if (n > t->limits_.maxBodyBytes - t->received_) {
        t->tooLarge_ = true;
        return 0;
    }
    t->received_ += n;
    return t->receive(data, n) ? n : 0;
}

int Transfer::onProgress(void* self, long long total, long long now, long long, long long) {
    // curl gives the total first and uses 0 for an unknown length; progress() takes the received
    // count first and -1 for unknown.
    static_cast<Transfer*>(self)->progress(now, total > 0 ? total : -1);
    // Any other value could abort the transfer.
    return 0;
}

long Transfer::responseCode() const {
    // Stays 0 if curl has no status to give. The type must be long, as curl writes through the
    // pointer.
    long code = 0;
    easyGetinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string Transfer::errorText(int code) const {
    if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED)
        return "body larger than " + std::to_string(limits_.maxBodyBytes) + " bytes";
    // curl does not fill the buffer for every error, so the generic text for the code is the
    // fallback.
    if (errorBuffer_[0]) return errorBuffer_;
    return easyStrerror(static_cast<CURLcode>(code));
}

NetError Transfer::classify(int code) const {
    // Must come first: a body stopped in onWrite() arrives as a write error and would end up as
    // Other.
    if (tooLarge_) return NetError::TooLarge;
    switch (code) {
        case CURLE_FILESIZE_EXCEEDED: return NetError::TooLarge;
        case CURLE_UNSUPPORTED_PROTOCOL: return NetError::Refused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return NetError::Connect;
        // curl uses one code for all its timeouts. The connect time stays 0 until a connection
        // exists, so a total timeout after connecting counts as ReadTimeout.
        case CURLE_OPERATION_TIMEDOUT: {
            curl_off_t connected = 0;
            easyGetinfo(easy_, CURLINFO_CONNECT_TIME_T, &connected);
            return connected > 0 ? NetError::ReadTimeout : NetError::ConnectTimeout;
        }
        default: return NetError::Other;
    }
}

TransferWorker::~TransferWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // No transfer was ever added, so there is no thread to join.
        if (!multi_) return;
        stopping_ = true;
        // Done under the lock, because run() frees multi_ after it has seen stopping_ under the
        // same lock.
        multiWakeup(multi_);
    }
    // Outside the lock, since run() needs mutex_ to finish.
    thread_.join();
}

void TransferWorker::add(std::unique_ptr<Transfer> transfer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!multi_) {
        globalInit();
        multi_ = multiInit();
        // The new thread waits at its first lock until add() returns, so it finds the transfer
        // already queued.
        thread_ = std::thread([this] { run(); });
    }
    incoming_.push_back(std::move(transfer));
    ++pending_;
    // Raised before the pump is queued, so that the pump sees work under way.
    ++g_inFlight;
    ensurePump();
    // Cuts short the poll in run(), which could otherwise last up to a second.
    multiWakeup(multi_);
}

void TransferWorker::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // pending_ counts queued and running transfers alike. On return the results are in the inbox,
    // but no callback has run because of this wait.
    idle_.wait(lock, [&] { return pending_ == 0; });
}

void TransferWorker::run() {
    // Used by the worker thread alone, so it needs no lock. The key is the curl handle because
    // that is what curl's messages carry.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    // After a transfer has left its result in the inbox.
    auto done = [&] {
        --g_inFlight;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --pending_;
        }
        idle_.notify_all();
    };
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            // Taking the whole list keeps the lock short, so add() does not wait while curl works.
            batch.swap(incoming_);
        }
        for (auto& t : batch) {
            CURL* e = t->handle();
            if (multiAddHandle(multi_, e) != CURLM_OK) {
                // A transfer curl will not accept still reports a result; otherwise its owner
                // would never hear of it.
                t->finished(CURLE_FAILED_INIT);
                // Destroyed before done(), so the transfer is gone by the time waitIdle() returns.
                t.reset();
                done();
                continue;
            }
            active[e] = std::move(t);
        }
        int running = 0;
        multiPerform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = multiInfoRead(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            // Copied now because msg is no longer valid once its handle has been removed.
            CURLcode rc = msg->data.result;
            multiRemoveHandle(multi_, e);
            auto it = active.find(e);
            if (it == active.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            active.erase(it);
            t->finished(rc);
            t.reset();
            done();
        }
        // Returns on socket activity, a wakeup or after one second. A wakeup sent before the poll
        // begins still ends it, so a transfer added since the swap is not held up.
        multiPoll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (auto& [e, t] : active) {
        multiRemoveHandle(multi_, e);
        // Posts before the counter drops, as in the normal path, so the pump still collects the
        // task.
        t->dropped();
        --g_inFlight;
    }
    active.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // These never reached curl. dropped() may take the inbox lock while mutex_ is held, so
        // code holding the inbox lock must never wait for mutex_.
        for (auto& t : incoming_) {
            t->dropped();
            --g_inFlight;
        }
        incoming_.clear();
        pending_ = 0;
    }
    idle_.notify_all();
    // Comes last, after every easy handle has been removed and freed.
    multiCleanup(multi_);
}

}  // namespace eng::net
