// Text from the Java side arrives as UTF-16; the bridge's JSON wants UTF-8. JNI's own
// "UTF" functions give modified UTF-8 (surrogate halves encoded one by one, NUL as two
// bytes), which a JSON parser rightly refuses, so the entry point converts by itself.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// Standard UTF-8 for UTF-16 text; a surrogate half without its partner becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace bridge
