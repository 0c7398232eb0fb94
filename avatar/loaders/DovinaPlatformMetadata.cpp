/*
 * Resolves one description from two possible holders, the owned pointer first and otherwise the
 * live context looked up again at each call; with neither left, SetAllDirty does nothing and Copy
 * returns null.
 */
#include "avatar/loaders/DovinaPlatformMetadata.h"

#include "avatar/context/DovinaContext.h"

namespace qv {

DovinaPlatformMetadata::DovinaPlatformMetadata(DovinaContext& context) : context_(&context) {}

DovinaMetadata* DovinaPlatformMetadata::Get() const {
    if (owned_) return owned_.get();
    DovinaContext* context = context_.Get();
    return context ? context->Metadata() : nullptr;
}

void DovinaPlatformMetadata::SetAllDirty() {
    if (DovinaMetadata* metadata = Get()) metadata->SetAllDirty();
}

std::unique_ptr<DovinaMetadata> DovinaPlatformMetadata::Copy() const {
    DovinaMetadata* metadata = Get();
    return metadata ? metadata->Clone() : nullptr;
}

} // namespace qv
