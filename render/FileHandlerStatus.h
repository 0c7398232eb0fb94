#pragma once
// The outcome of a platform save or share.
namespace qv {

enum class FileHandlerStatus { Success = 0, Failure = 1, Unknown = 2 };

} // namespace qv
