#pragma once
// The metadata loader as the characters subsystem's actor sees it: its events replaceable, its
// context the actor's view of the live avatar.
#include "avatar/loaders/DovinaCharacterMetadataLoader.h"
#include "characters/dovina/IDovinaCharacterLoader.h"
#include "engine/Ref.h"

namespace qv {

class DovinaActorContext;

class DovinaPlatformCharacterLoader : public DovinaCharacterMetadataLoader, public IDovinaCharacterLoader {
public:
    IDovinaContext* Context() const override;
    void SetContextCreated(Event event) override { ContextCreated = std::move(event); }
    void SetOnInitialized(Event event) override { OnInitialized = std::move(event); }
    const std::optional<std::string>& LoadError() const override { return DovinaCharacterLoaderBase::LoadError(); }

protected:
    void OnContextCreated(DovinaContext& context) override;

private:
    engine::Ref<DovinaActorContext> actorContext_;
};

} // namespace qv
