#pragma once
// Text from outside (the page, a peer) made safe for one log line.
#include <cstddef>
#include <string>
#include <string_view>

namespace viewkit {

// Control characters (C0, DEL, C1), line and paragraph separators, bytes that are not UTF-8 and
// the backslash itself are written as escapes, so the text cannot end a line or fake another one.
// Longer texts are cut at `limit` bytes and marked with their full length.
std::string LogText(std::string_view text, std::size_t limit = 4096);

} // namespace viewkit
