#pragma once
// One avatar under the level-of-detail manager.
#include "avatar/periphery/IDovinaLODManagedContext.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace qv {

struct DovinaLOD {
    engine::Ref<IDovinaLODManagedContext> context;
    engine::Ref<engine::Transform> headTransform;
    // The body renderer's, when the entry was made.
    engine::SkinQuality skinQuality = engine::SkinQuality::Auto;

    explicit DovinaLOD(IDovinaLODManagedContext* ctx)
        : context(ctx), headTransform(ctx ? ctx->LODHeadTransform() : nullptr),
          skinQuality(ctx && ctx->BodyRenderer() ? ctx->BodyRenderer()->Quality() : engine::SkinQuality::Auto) {}
};

} // namespace qv
