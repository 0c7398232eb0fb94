#pragma once
// The live avatar as the characters subsystem's actor drives it: a component beside the avatar
// context, forwarding to it.
#include "avatar/loaders/DovinaPlatformMetadata.h"
#include "characters/dovina/IDovinaContext.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <memory>

namespace qv {

class DovinaContext;
class DovinaDeformationSnapshot;

class DovinaActorContext : public engine::Component, public IDovinaContext {
public:
    DovinaActorContext();
    ~DovinaActorContext() override;
    void Bind(DovinaContext& context);
    DovinaContext* Context() const { return context_.Get(); }

    void SetDisableParticleSystems(bool disable) override;
    bool IsContentLoading() const override;
    void ForceUpdate() override;
    void SetExpressionManualUpdate(bool manual) override;
    void ClearModifiers() override;
    IDovinaMetadata* Metadata() const override;
    void EnsureAvatar() override;
    // The body posed for measuring (the context's deformation snapshot) until the end.
    void BeginDeformationSnapshot(bool withAnimation) override;
    void EndDeformationSnapshot() override;
    bool PartLoaded(const std::string& propertyName) const override;

private:
    engine::Ref<DovinaContext> context_;
    std::unique_ptr<DovinaPlatformMetadata> metadata_;
    std::unique_ptr<DovinaDeformationSnapshot> snapshot_;
};

} // namespace qv
