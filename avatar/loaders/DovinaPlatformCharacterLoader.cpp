/*
 * Puts a DovinaActorContext beside the live context. It is bound and stored before the base raises
 * ContextCreated, so a listener calling Context() already gets the view.
 */
#include "avatar/loaders/DovinaPlatformCharacterLoader.h"

#include "avatar/loaders/DovinaActorContext.h"
#include "avatar/context/DovinaContext.h"
#include "engine/Object.h"

namespace qv {

IDovinaContext* DovinaPlatformCharacterLoader::Context() const { return actorContext_.Get(); }

void DovinaPlatformCharacterLoader::OnContextCreated(DovinaContext& context) {
    auto* view = context.GetObject().AddComponent<DovinaActorContext>();
    view->Bind(context);
    actorContext_ = view;
    DovinaCharacterMetadataLoader::OnContextCreated(context);
}

} // namespace qv
