// HttpClient and Downloader against a real HTTP server on 127.0.0.1 (tests/peer/
// http_server.py, run with the system's python3), plus two raw loopback sockets for the
// timeouts: one that accepts connections and never answers, one whose accept queue is
// full so a new connection is never established.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Engine.h"
#include "engine/director/Director.h"
#include "engine/net/Downloader.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"
#include "tests/peer/python_server.h"

// Runs whole transfers through HttpClient and Downloader and checks what their callbacks receive.
// A transfer ends in the background, but its result is handed over only inside Director::mainLoop,
// so a test sends, waits or keeps running frames, and then looks at the outcome. The helpers get()
// and download() wrap that order and also check that nothing arrives before the frame. One server
// process is shared by the suite, while each test has its own temporary directory, network
// settings, client and downloader, which TearDown discards. Limits, timeouts or a server address
// changed by one test therefore do not carry over to the next.
extern char** environ;

namespace eng {
// Readable NetError values in failure messages.
void PrintTo(NetError e, std::ostream* os) { *os << toString(e); }
}  // namespace eng

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Frame time in seconds handed to mainLoop. It is not tied to the clock:
// AnswersArriveWhileFramesRun passes it while sleeping only 5 ms per frame.
constexpr float kFrame = 1.f / 30.f;

// Expected body for the server's generated responses, so it must stay in step with what /bytes and
// /chunked send. Byte i is i % 251: byte 250 is 250, byte 251 is 0 again, byte 999 is 246. Because
// 251 is odd, the cycle does not line up with power-of-two buffer sizes, and a lost or repeated
// block shows up as a mismatch.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string, so
// comparing with non-empty content fails when the file is absent.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The plain HTTP server of the transfer tests.
peer::PythonServer g_server("http_server.py");

// A loopback listener. With `fill` its accept queue is stuffed, so the kernel drops new
// connection attempts (a connect that never completes); without, connections complete
// and nothing is ever read or written (an answer that never comes).
class Listener {
public:
    // The port is left at 0 in the zeroed address, so bind() takes a free one and getsockname()
    // reads back which. The same address, now with the real port, is what the filler sockets
    // connect to.
    explicit Listener(bool fill) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // With a backlog of 0, Linux queues a single completed connection. As nothing ever calls
        // accept(), the first filler takes that place and later attempts stay unanswered.
        listen(fd_, fill ? 0 : 16);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        for (int i = 0; fill && i < 3; ++i) {
            // Non-blocking, because a filler that finds the queue full would otherwise hold up the
            // constructor inside connect().
            int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(c);
        }
    }
    // Closing the sockets ends the simulated condition, so a Listener has to outlive the requests
    // sent to its url(); afterwards they would fail in another way than by timing out.
    ~Listener() {
        for (int c : fillers_) close(c);
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1, port_ = 0;
    std::vector<int> fillers_;
};

// A port with nothing listening on it.
int closedPort() {
    // Binding to port 0 finds a free port, and closing the socket without ever calling listen()
    // leaves it with no listener, so a connect is refused at once instead of timing out. The
    // number is still valid after close() because getsockname() copied it into the local address.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

class NetPeerTest : public ::testing::Test {
protected:
    // The server lives across all tests of the suite, and so does its state. A test that reads a
    // server counter must compare it with an earlier reading, not with a fixed number.
    static void SetUpTestSuite() { ASSERT_TRUE(g_server.start()) << "cannot start /usr/bin/python3 server"; }
    static void TearDownTestSuite() { g_server.stop(); }

    void SetUp() override {
        // mkdtemp() writes the generated name into this array, so it must be a modifiable buffer
        // and not a string literal.
        char tmpl[] = "/tmp/net-peer-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The writable directory is a child of root_, which leaves room beside it for files that
        // the network code must not read or write, such as root_/secret and root_/elsewhere.
        FileUtils::get().setWritablePath(root_ + "/data");
        // Read back instead of reusing the argument, since tests append file names directly, as in
        // data_ + "x.png", and need the path in the form FileUtils uses.
        data_ = FileUtils::get().getWritablePath();
        ASSERT_FALSE(data_.empty());
        NetConfig::setServer(g_server.base());
        // One second keeps the tests with a silent peer short. Tests that need a request to stay
        // unfinished raise it.
        NetConfig::setReadTimeout(1);
    }
    // The client and the downloader go first, so that no transfer is still using the settings, the
    // engine or the directory when those are reset or removed. The error_code overload keeps a
    // failed removal from throwing.
    void TearDown() override {
        HttpClient::destroyInstance();
        downloader_.reset();
        NetConfig::reset();
        Engine::reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Uses the server set at the time of the call. After setServer("") it returns an empty string,
    // so offline tests build their addresses from g_server.base().
    std::string url(const std::string& path) { return NetConfig::feedUrl(path); }

    // Sends a GET, waits for the transfer, then runs frames until it is delivered.
    HttpResponse get(const std::string& address, double connectTimeout = 4) {
        std::optional<HttpResponse> got;
        // deliveredOn starts as the id of no thread, so the comparison with caller also fails if
        // the callback never ran.
        std::thread::id caller = std::this_thread::get_id(), deliveredOn;
        HttpRequest r;
        r.url = address;
        r.tag = "Get Response";
        r.connectTimeout = connectTimeout;
        // Captures locals by reference, so the callback has to run before get() returns.
        r.callback = [&](const HttpResponse& resp) {
            got = resp;
            deliveredOn = std::this_thread::get_id();
        };
        HttpClient::getInstance().send(r);
        HttpClient::getInstance().waitIdle();
        EXPECT_FALSE(got) << "delivered only by a frame of the main loop";
        Director::get().mainLoop(kFrame);
        EXPECT_TRUE(got) << "delivered at the first frame after the transfer ended";
        EXPECT_EQ(deliveredOn, caller);
        // Falls back to a default response when nothing was delivered, so the caller's checks
        // still run without reading an empty optional.
        return got.value_or(HttpResponse{});
    }

    // What one unit reported. Success and failure are kept apart so a test can check that one
    // arrived and the other did not. Progress pairs hold the bytes received, then the bytes
    // expected.
    struct Outcome {
        std::optional<DownloadTask> success;
        std::optional<DownloadFailure> failure;
        std::vector<std::pair<int64_t, int64_t>> progress;
    };

    // Created on first use, and again after downloader_.reset(). The callbacks file their results
    // under the task's identifier, which is the key given as the third value of a DownloadUnit.
    Downloader& downloader() {
        if (!downloader_) {
            downloader_ = std::make_unique<Downloader>();
            downloader_->onFileTaskSuccess = [this](const DownloadTask& t) { outcomes_[t.identifier].success = t; };
            downloader_->onTaskError = [this](const DownloadTask& t, const DownloadFailure& f) {
                outcomes_[t.identifier].failure = f;
            };
            downloader_->onTaskProgress = [this](const DownloadTask& t, int64_t got, int64_t expected) {
                outcomes_[t.identifier].progress.emplace_back(got, expected);
            };
        }
        return *downloader_;
    }

    // Runs a batch to its end and returns what each key got.
    std::map<std::string, Outcome> download(const std::vector<DownloadUnit>& units) {
        // Drops the results of an earlier batch, so a second download() in the same test returns
        // only its own.
        outcomes_.clear();
        downloader().createDownloadFileTasks(units, "batch");
        downloader().waitIdle();
        EXPECT_TRUE(outcomes_.empty()) << "nothing is delivered before a frame";
        Director::get().mainLoop(kFrame);
        return outcomes_;
    }

    // Names in the writable directory (a temporary file left behind would show here).
    std::vector<std::string> dataFiles() {
        // The walk is recursive and lists folders as well as files, by bare name. Sorting is
        // needed because directory order is unspecified.
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(data_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_, data_;
    std::unique_ptr<Downloader> downloader_;
    // Members are destroyed in reverse order, so this map would go before downloader_, whose
    // callbacks write into it. TearDown therefore resets the downloader explicitly.
    std::map<std::string, Outcome> outcomes_;
};

TEST_F(NetPeerTest, GetDeliversTheBodyOnTheMainThreadAtTheNextFrame) {
    HttpResponse r = get(url("/text/hello-feed"));
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(r.responseCode, 200);
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "hello-feed");
    EXPECT_EQ(r.tag, "Get Response");
    EXPECT_EQ(r.errorKind, NetError::None);
    EXPECT_EQ(r.error, "");
}

// Every way a request can fail: an answer with an error status keeps its status and
// body; anything short of a complete answer has no status and no body.
TEST_F(NetPeerTest, FailuresReportTheirKind) {
    fs::create_directories(root_ + "/secret");
    // The target really exists, so a Refused result cannot be confused with a missing file, and
    // leaked content would show up in the body check.
    std::ofstream(root_ + "/secret/passwords") << "SECRET-CONTENT";
    // The limit is inclusive: 1000 bytes pass and 1001 fail. A chunked answer declares no total
    // length, so its size is known only by counting what arrives.
    NetConfig::setMaxBodyBytes(1000);
    Listener silent(false), full(true);

    // A code of -1 means that no complete answer was accepted, which covers refused addresses,
    // timeouts and bodies over the limit.
    struct Case {
        std::string what, address;
        long code;
        NetError kind;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"not found", url("/status/404"), 404, NetError::HttpStatus, "status 404"},
        {"server error", url("/status/500"), 500, NetError::HttpStatus, "status 500"},
        {"body at the limit", url("/bytes/1000"), 200, NetError::None, pattern(1000)},
        {"body over the limit", url("/bytes/1001"), -1, NetError::TooLarge, ""},
        {"chunked body over the limit", url("/chunked/5000"), -1, NetError::TooLarge, ""},
        {"redirect to a file", url("/redirect?to=file://" + root_ + "/secret/passwords"), -1, NetError::Refused, ""},
        {"redirect to ftp", url("/redirect?to=ftp://127.0.0.1:" + std::to_string(closedPort()) + "/x"), -1,
         NetError::Refused, ""},
        {"redirect within the web", url("/redirect?to=/text/moved"), 200, NetError::None, "moved"},
        {"cut off mid-body", url("/truncated/800"), -1, NetError::Other, ""},
        {"port refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", -1, NetError::Connect, ""},
        {"connected, never answers", silent.url(), -1, NetError::ReadTimeout, ""},
        {"never connects", full.url(), -1, NetError::ConnectTimeout, ""},
        {"file address", "file://" + root_ + "/secret/passwords", -1, NetError::Refused, ""},
        {"ftp address", "ftp://127.0.0.1/x", -1, NetError::Refused, ""},
        {"address with a space", url("/text/a b"), -1, NetError::Refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A connect timeout of 1 second replaces the default 4, so the listener with the full
        // queue fails quickly. The silent one is bounded by the read timeout from SetUp.
        HttpResponse r = get(c.address, 1);
        EXPECT_EQ(r.responseCode, c.code);
        EXPECT_EQ(r.errorKind, c.kind) << toString(r.errorKind) << ": " << r.error;
        EXPECT_EQ(r.succeeded, c.kind == NetError::None);
        EXPECT_EQ(r.error.empty(), c.kind == NetError::None) << r.error;
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), c.body);
    }
}

TEST_F(NetPeerTest, OfflineFailsAtTheNextFrameWithoutWaiting) {
    // The counting request is itself counted. If the first call returns 5, the last one must
    // return 6; a request that slipped out while offline would make it 7 or more.
    auto hits = [&] {
        HttpResponse r = get(url("/hits"));
        return std::stoi(std::string(r.data.begin(), r.data.end()));
    };
    const int hitsBefore = hits();
    NetConfig::setServer("");
    EXPECT_EQ(NetConfig::feedUrl("/a"), "");
    std::vector<HttpResponse> got;
    for (const char* tag : {"first", "second"}) {
        HttpRequest r;
        // A complete address of a running server, so the failure can only come from the offline
        // setting and not from a bad address.
        r.url = g_server.base() + "/text/never";
        r.tag = tag;
        r.callback = [&](const HttpResponse& resp) { got.push_back(resp); };
        HttpClient::getInstance().send(r);
    }
    EXPECT_TRUE(got.empty()) << "not called inside send";
    Director::get().mainLoop(kFrame);  // no waiting: nothing went to the network
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].tag, "first");
    EXPECT_EQ(got[1].tag, "second");
    for (auto& r : got) {
        EXPECT_EQ(r.errorKind, NetError::Offline);
        EXPECT_EQ(r.responseCode, -1);
        EXPECT_FALSE(r.succeeded);
    }

    outcomes_.clear();
    // The downloader has to follow the same rule: an Offline failure at the next frame without
    // waitIdle(), and no file created.
    downloader().createDownloadFileTasks({{g_server.base() + "/bytes/10", data_ + "x.png", "x"}});
    Director::get().mainLoop(kFrame);
    ASSERT_TRUE(outcomes_["x"].failure);
    EXPECT_EQ(outcomes_["x"].failure->kind, NetError::Offline);
    EXPECT_TRUE(dataFiles().empty());

    // Nothing reached the server while offline: the next count is the one after ours.
    NetConfig::setServer(g_server.base());
    EXPECT_EQ(hits(), hitsBefore + 1);
}

// The game never waits: it runs frames, and each answer arrives at a frame boundary
// after its transfer ended, however many frames that takes.
TEST_F(NetPeerTest, AnswersArriveWhileFramesRun) {
    Listener silent(false);
    std::vector<std::string> order;
    std::map<std::string, HttpResponse> got;
    auto send = [&](const std::string& tag, const std::string& address) {
        HttpRequest r;
        r.url = address;
        r.tag = tag;
        r.callback = [&](const HttpResponse& resp) {
            order.push_back(resp.tag);
            got[resp.tag] = resp;
        };
        HttpClient::getInstance().send(r);
    };
    // Sent first on purpose of the order check below: a stalled request must not hold back the two
    // sent after it.
    send("slow", silent.url());  // fails after the 1 s read timeout, many frames later
    send("ok", url("/text/quick"));
    send("missing", url("/status/404"));
    int frames = 0;
    // The cap turns a lost answer into a failed check instead of an endless loop. 3000 frames of
    // at least 5 ms give 15 seconds or more, far beyond the 1 second read timeout.
    while (got.size() < 3 && frames < 3000) {
        Director::get().mainLoop(kFrame);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got.size(), 3u) << "after " << frames << " frames";
    // The map keeps one entry per tag, so only this list would reveal an answer delivered twice.
    EXPECT_EQ(order.size(), 3u) << "each answer is delivered once";
    EXPECT_EQ(order.back(), "slow");
    EXPECT_EQ(got["ok"].responseCode, 200);
    EXPECT_EQ(got["missing"].responseCode, 404);
    EXPECT_EQ(got["slow"].errorKind, NetError::ReadTimeout);
    // Later requests are still delivered once the earlier ones are done.
    EXPECT_TRUE(get(url("/text/after")).succeeded);
}

TEST_F(NetPeerTest, DestroyingTheClientDropsRequestsInFlight) {
    Listener silent(false);
    // Far longer than the test takes, so the request is still in flight when the client is
    // destroyed and cannot have ended by timeout.
    NetConfig::setReadTimeout(30);
    bool called = false;
    HttpRequest r;
    r.url = silent.url();
    r.callback = [&](const HttpResponse&) { called = true; };
    HttpClient::getInstance().send(r);
    HttpClient::destroyInstance();  // returns without waiting for the silent peer
    // Several frames give a leftover delivery the chance to show itself. The callback refers to a
    // local variable, so it must not run later either.
    for (int i = 0; i < 3; ++i) Director::get().mainLoop(kFrame);
    EXPECT_FALSE(called);
    // A new client works as before.
    EXPECT_TRUE(get(url("/text/again")).succeeded);
}

TEST_F(NetPeerTest, DownloadIsRenamedFromATemporaryFileOnSuccess) {
    const std::string dest = data_ + "adImage.png";
    // The unit lists address, destination and key, and the result is looked up by that key. An
    // unknown key would yield an empty Outcome, which the success check catches.
    auto out = download({{url("/bytes/200000"), dest, "promo"}});
    ASSERT_TRUE(out["promo"].success) << (out["promo"].failure ? out["promo"].failure->message : "");
    EXPECT_FALSE(out["promo"].failure);
    EXPECT_EQ(out["promo"].success->storagePath, dest);
    EXPECT_EQ(out["promo"].success->requestURL, url("/bytes/200000"));
    EXPECT_EQ(out["promo"].success->batchTag, "batch");
    EXPECT_EQ(readFile(dest), pattern(200000));
    EXPECT_EQ(dataFiles(), std::vector<std::string>{"adImage.png"}) << "no temporary file is left";
    ASSERT_FALSE(out["promo"].progress.empty());
    EXPECT_EQ(out["promo"].progress.back(), (std::pair<int64_t, int64_t>{200000, 200000}));
    // Received byte counts must grow strictly, so a report that repeats the previous count fails.
    // Starting at 1 gives each entry a predecessor.
    for (size_t i = 1; i < out["promo"].progress.size(); ++i)
        EXPECT_GT(out["promo"].progress[i].first, out["promo"].progress[i - 1].first);
}

// A failed download leaves no file: neither a new one nor a temporary one, and an older
// file at the destination stays as it was.
TEST_F(NetPeerTest, FailedDownloadLeavesNoFile) {
    fs::create_directories(root_ + "/secret");
    std::ofstream(root_ + "/secret/passwords") << "SECRET-CONTENT";
    std::ofstream(data_ + "kept.png") << "old picture";
    // Large enough for the 50000-byte case, which therefore fails for being cut off and not for
    // its size, while 100001 is one byte too many.
    NetConfig::setMaxBodyBytes(100000);
    Listener silent(false);
    // For a download, a failure without an HTTP status reports 0, unlike the -1 of HttpResponse.
    struct Case {
        std::string key, address;
        NetError kind;
        long status;
    };
    const std::vector<Case> cases = {
        {"missing", url("/status/404"), NetError::HttpStatus, 404},
        {"cut", url("/truncated/50000"), NetError::Other, 0},
        {"large", url("/bytes/100001"), NetError::TooLarge, 0},
        {"large-chunked", url("/chunked/300000"), NetError::TooLarge, 0},
        {"to-file", url("/redirect?to=file://" + root_ + "/secret/passwords"), NetError::Refused, 0},
        {"silent", silent.url(), NetError::ReadTimeout, 0},
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", NetError::Connect, 0},
    };
    std::vector<DownloadUnit> units;
    // All units share one destination that already holds a file, so a single unit that replaced it
    // would break the content check at the end.
    for (auto& c : cases) units.push_back({c.address, data_ + "kept.png", c.key});
    auto out = download(units);
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(out[c.key].failure);
        EXPECT_FALSE(out[c.key].success);
        EXPECT_EQ(out[c.key].failure->kind, c.kind) << out[c.key].failure->message;
        EXPECT_EQ(out[c.key].failure->httpStatus, c.status);
    }
    EXPECT_EQ(readFile(data_ + "kept.png"), "old picture");
    EXPECT_EQ(dataFiles(), std::vector<std::string>{"kept.png"});
}

TEST_F(NetPeerTest, DestinationsOutsideTheWritableDirectoryAreRefused) {
    fs::create_directories(root_ + "/elsewhere");
    fs::create_directories(data_ + "sub");
    // A path through this link looks as if it lies inside the writable directory but leads out of
    // it, so checking the text of the path alone would not be enough.
    fs::create_directory_symlink(root_ + "/elsewhere", data_ + "link");
    // "climbs" goes from data/sub up two levels to root_/elsewhere. "dot" would resolve to a place
    // inside the directory and is refused all the same. "no folder" shows that missing parent
    // folders are not created.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sibling", root_ + "/elsewhere/x.png"},
        {"climbs", data_ + "sub/../../elsewhere/x.png"},
        {"dot", data_ + "./x.png"},
        {"through a link", data_ + "link/x.png"},
        {"relative", "x.png"},
        {"the folder itself", data_ + "sub"},
        {"no folder", data_ + "nofolder/x.png"},
    };
    std::vector<DownloadUnit> units;
    for (auto& [key, dest] : cases) units.push_back({url("/bytes/10"), dest, key});
    auto out = download(units);
    for (auto& [key, dest] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(out[key].failure);
        EXPECT_EQ(out[key].failure->kind, NetError::Refused) << out[key].failure->message;
    }
    // The refusal must also leave nothing on disk, neither at the outside target nor in the folder
    // that was itself named as a destination.
    EXPECT_TRUE(fs::is_empty(root_ + "/elsewhere"));
    EXPECT_TRUE(fs::is_empty(data_ + "sub"));
    // Inside a sub-folder of the writable directory is fine.
    out = download({{url("/bytes/10"), data_ + "sub/x.png", "inside"}});
    EXPECT_TRUE(out["inside"].success);
    EXPECT_EQ(readFile(data_ + "sub/x.png"), pattern(10));
}

TEST_F(NetPeerTest, BatchReportsEachUnitUnderItsKey) {
    // The failing unit sits between two good ones, to show that it neither stops the batch nor
    // affects its neighbours. Its newImage.png must be absent from the final listing.
    auto out = download({{url("/bytes/300"), data_ + "exitImage.png", "exit"},
                         {url("/status/404"), data_ + "newImage.png", "thumb"},
                         {url("/chunked/9000"), data_ + "adImage.png", "promo"}});
    EXPECT_EQ(out.size(), 3u);
    EXPECT_TRUE(out["exit"].success);
    EXPECT_TRUE(out["thumb"].failure);
    EXPECT_TRUE(out["promo"].success);
    EXPECT_EQ(readFile(data_ + "exitImage.png"), pattern(300));
    EXPECT_EQ(readFile(data_ + "adImage.png"), pattern(9000));
    EXPECT_EQ(dataFiles(), (std::vector<std::string>{"adImage.png", "exitImage.png"}));
}

TEST_F(NetPeerTest, DestroyingTheDownloaderDropsUnitsAndTheirTemporaryFiles) {
    Listener silent(false);
    NetConfig::setReadTimeout(30);
    downloader().createDownloadFileTasks({{silent.url(), data_ + "exitImage.png", "exit"}});
    // Checked without waiting or running a frame, so the temporary file has to exist by the time
    // createDownloadFileTasks() returns.
    EXPECT_EQ(dataFiles().size(), 1u) << "the temporary file exists while the unit runs";
    // Destroying the downloader must cancel the unit and delete its temporary file. The frames
    // that follow would bring out a late success or error callback.
    downloader_.reset();
    for (int i = 0; i < 3; ++i) Director::get().mainLoop(kFrame);
    EXPECT_TRUE(outcomes_.empty());
    EXPECT_TRUE(dataFiles().empty());
}

}  // namespace
