#pragma once
// FFmpeg's text for one of its error codes; for the capture library's own messages.
#include <string>

namespace native {

std::string AvError(int code);

} // namespace native
