#pragma once
// An avatar description as the characters subsystem holds it: parsed from a template's definition
// and owned here until a loader takes it, or a view of a live context's description.
#include "avatarclient/metadata/DovinaMetadata.h"
#include "characters/dovina/IDovinaMetadata.h"
#include "engine/Ref.h"

#include <memory>

namespace qv {

class DovinaContext;

class DovinaPlatformMetadata : public IDovinaMetadata {
public:
    explicit DovinaPlatformMetadata(std::unique_ptr<DovinaMetadata> owned) : owned_(std::move(owned)) {}
    explicit DovinaPlatformMetadata(DovinaContext& context);

    void SetAllDirty() override;
    // The description: the owned one, else the live context's; null once that context is gone.
    DovinaMetadata* Get() const;
    // A copy of the owned description for a loader (the holder keeps its own).
    std::unique_ptr<DovinaMetadata> Copy() const;

private:
    std::unique_ptr<DovinaMetadata> owned_;
    engine::Ref<DovinaContext> context_;
};

} // namespace qv
