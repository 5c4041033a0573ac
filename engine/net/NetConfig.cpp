/*
 * Keeps the process-wide network settings in one Config object and decides which addresses may be
 * requested. The setters normalise what they are given, so the getters return stored values as
 * they are. Access takes no lock, so the settings belong to one thread.
 */
#include "engine/net/NetConfig.h"

#include <cctype>

namespace eng {
namespace {

constexpr size_t kDefaultMaxBody = size_t(8) << 20;
constexpr double kDefaultReadTimeout = 15.0;
constexpr double kDefaultTotalTimeout = 120.0;

struct Config {
    std::string server;
    size_t maxBody = kDefaultMaxBody;
    double readTimeout = kDefaultReadTimeout;
    double totalTimeout = kDefaultTotalTimeout;
};

Config& config() {
    static Config c;
    return c;
}

// Only s is lowered, so prefix must be given in lower case. The cast matters because tolower() is
// undefined for negative char values.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

const char* toString(NetError e) {
    switch (e) {
        case NetError::None: return "none";
        case NetError::Offline: return "offline";
        case NetError::Refused: return "refused";
        case NetError::Connect: return "connect";
        case NetError::ConnectTimeout: return "connect-timeout";
        case NetError::ReadTimeout: return "read-timeout";
        case NetError::TooLarge: return "too-large";
        case NetError::HttpStatus: return "http-status";
        case NetError::File: return "file";
        case NetError::Other: return "other";
    }
    // Reached only by a value outside the enumerators; having no default lets compilers warn when
    // a new one is not handled.
    return "?";
}

// Trailing slashes go because feedUrl() supplies the separator. A base of "/" becomes empty, which
// means offline.
void NetConfig::setServer(const std::string& baseUrl) {
    std::string s = baseUrl;
    while (!s.empty() && s.back() == '/') s.pop_back();
    config().server = s;
}

const std::string& NetConfig::server() { return config().server; }

std::string NetConfig::feedUrl(const std::string& path) {
    if (isOffline()) return "";
    if (path.empty() || path.front() != '/') return server() + "/" + path;
    return server() + path;
}

// Zero is stored as it is, unlike in the timeout setters; a transfer then fails on its first body
// byte.
void NetConfig::setMaxBodyBytes(size_t bytes) { config().maxBody = bytes; }
size_t NetConfig::maxBodyBytes() { return config().maxBody; }
void NetConfig::setReadTimeout(double seconds) { config().readTimeout = seconds > 0 ? seconds : kDefaultReadTimeout; }
double NetConfig::readTimeout() { return config().readTimeout; }
void NetConfig::setTotalTimeout(double seconds) { config().totalTimeout = seconds > 0 ? seconds : kDefaultTotalTimeout; }
double NetConfig::totalTimeout() { return config().totalTimeout; }

void NetConfig::reset() { config() = Config{}; }

bool NetConfig::isAllowedUrl(const std::string& url) {
    if (url.size() > 8192) return false;
    size_t rest;
    if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else {
        return false;
    }
    if (url.size() == rest) return false;  // no host
    for (unsigned char c : url) {
        // Accepts bytes 0x21 to 0x7e, so spaces and non-ASCII letters must already be
        // percent-encoded.
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return true;
}

}  // namespace eng
