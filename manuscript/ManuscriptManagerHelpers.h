#pragma once
// What the library's source files share.
#include <string>

namespace qv::manuscript_manager_helpers {

inline constexpr const char* CLASS_NAME = "ManuscriptManager";

inline bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace qv::manuscript_manager_helpers
