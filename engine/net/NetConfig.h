// Network settings: where the feeds live and the limits every transfer obeys. Read on
// the main thread when a request is made; a change applies to later requests only.
#pragma once

#include <cstddef>
#include <string>

namespace eng {

// Why a request or download failed.
enum class NetError {
    None,
    Offline,         // no feed server set: nothing was sent
    Refused,         // not an http/https address (also after a redirect), or a
                     // destination outside the writable directory
    Connect,         // the host could not be resolved or refused the connection
    ConnectTimeout,  // no connection within the connect timeout
    ReadTimeout,     // connected, but the answer stalled or took too long
    TooLarge,        // the body is larger than NetConfig::maxBodyBytes()
    HttpStatus,      // a complete answer whose status is not 2xx
    File,            // a download's file could not be written or renamed
    Other,           // anything else the transfer reported (see the message)
};
const char* toString(NetError e);

class NetConfig {
public:
    // Base URL of the feed server, e.g. "http://127.0.0.1:8080" (the runner's --server).
    // Empty (the default) means offline: every request and download fails at once, and
    // the failure is delivered at the next frame.
    static void setServer(const std::string& baseUrl);
    static const std::string& server();
    static bool isOffline() { return server().empty(); }
    // The server's base URL followed by `path` (which starts with '/'); "" when offline.
    static std::string feedUrl(const std::string& path);

    // Largest body a request or download accepts, in bytes (default 8 MiB). A larger
    // one fails the transfer.
    static void setMaxBodyBytes(size_t bytes);
    static size_t maxBodyBytes();
    // Seconds a transfer may go without receiving a byte before it fails (default 15).
    static void setReadTimeout(double seconds);
    static double readTimeout();
    // Seconds a whole transfer may take (default 120).
    static void setTotalTimeout(double seconds);
    static double totalTimeout();

    // Back to the defaults (offline, default limits).
    static void reset();

    // True for an absolute http:// or https:// URL of printable ASCII without spaces,
    // at most 8 KiB long: the only addresses transfers are made to.
    static bool isAllowedUrl(const std::string& url);
};

}  // namespace eng
