#pragma once
// Loads a record's whole content file into a deserialized node tree. Internal to content/.
#include "contentfile/EngineNodeBase.h"
#include "host/files/IFileHandle.h"

namespace qv {

// Every resource kind, resources not streamed. Files packed inside the application are read through
// their handle into memory, under the packed-file size bound. Null (logged) when the file is
// missing, too large, has no node tree or fails to load. Optimised loading frees the meshes' CPU
// copies; actors keep theirs for their face and body set-up.
NodePtr LoadWholeContentFile(const FileHandlePtr& file, bool optimizedLoad = true);

} // namespace qv
