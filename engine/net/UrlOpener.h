// Opening an address (a store page, a web page) is the platform's business: the game
// hands the address to a handler the front-end installs. The headless runner's handler
// logs "open URL"; the desktop front-end's passes it to the desktop without a shell.
#pragma once

#include <functional>
#include <string>

namespace eng {

class UrlOpener {
public:
    // Returns whether the address was opened.
    using Handler = std::function<bool(const std::string& url)>;

    static void setHandler(Handler handler);
    // Refuses (logs, returns false) an address longer than 4 KiB or holding control
    // characters or spaces, and any address when no handler is installed.
    static bool open(const std::string& url);
};

}  // namespace eng
