#pragma once

namespace qv {

// Makes the version stamp and the scene and actor components known to the content file reader.
// Types some other start-up step registered already are left alone. Idempotent; main thread.
void RegisterSceneActorTypes();

} // namespace qv
