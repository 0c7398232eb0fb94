#pragma once
// Whether a stored dialogue face talks or listens; carried in the records, not read.
namespace qv {

enum class DialogueAnimationType : int { talk = 0, listen = 1, Null = 2 };

} // namespace qv
