#pragma once
// Makes the creator item files' components and the types their fields hold known to the content
// file reader (and the version stamp with them). Idempotent; main thread, at start-up.
namespace qv {

void RegisterCreatorItemTypes();

} // namespace qv
