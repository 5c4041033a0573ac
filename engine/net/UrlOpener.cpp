/*
 * Checks an address for length, spaces and control characters, then passes it to the installed
 * handler and returns that handler's answer.
 */
#include "engine/net/UrlOpener.h"

#include "engine/core/Log.h"

namespace eng {
namespace {

UrlOpener::Handler& handler() {
    static UrlOpener::Handler h;
    return h;
}

bool printable(const std::string& s) {
    // Bytes from 0x80 up pass, so UTF-8 text is accepted here, unlike in
    // NetConfig::isAllowedUrl().
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

void UrlOpener::setHandler(Handler h) { handler() = std::move(h); }

bool UrlOpener::open(const std::string& url) {
    if (url.empty() || url.size() > 4096 || !printable(url)) {
        Log::line("open: refused a malformed address");
        return false;
    }
    if (!handler()) {
        Log::line("open: no platform handler for " + url);
        return false;
    }
    return handler()(url);
}

}  // namespace eng
