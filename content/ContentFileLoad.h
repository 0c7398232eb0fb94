#pragma once
// Loads a record's whole content file into a deserialized node tree. Internal to content/.
#include "contentfile/EngineNodeBase.h"
#include "host/IFileHandle.h"

namespace qv {

// Every resource kind, resources not streamed, optimised loading. Files packed inside the
// application are read through their handle into memory. Null (logged) when the file is missing,
// has no node tree or fails to load.
NodePtr LoadWholeContentFile(const FileHandlePtr& file);

} // namespace qv
