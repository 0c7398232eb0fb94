#pragma once
// The version stamp on the root object of a content file's object tree.
#include "engine/Component.h"
#include "host/platform/EngineVersion.h"
#include "host/platform/ExportDate.h"

namespace qv {

class BundleVersion : public engine::Component {
public:
    EngineVersion Version;
    ExportDate Date;
};

} // namespace qv
