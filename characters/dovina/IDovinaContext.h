#pragma once
// What the actor uses of the platform assembly's live avatar, a component on the "Dovina Context"
// object the kit makes under the host.
#include <string>

namespace qv {

class IDovinaMetadata;

class IDovinaContext {
public:
    virtual ~IDovinaContext() = default;
    // Set true: the particle systems of all worn items stop and emit nothing.
    virtual void SetDisableParticleSystems(bool disable) = 0;
    // True while assets are being prepared or properties are dirty.
    virtual bool IsContentLoading() const = 0;
    // A full update now.
    virtual void ForceUpdate() = 0;
    // Set true: the kit no longer restores and re-applies facial expressions each frame.
    virtual void SetExpressionManualUpdate(bool manual) = 0;
    // Forgets all modifier state.
    virtual void ClearModifiers() = 0;
    virtual IDovinaMetadata* Metadata() const = 0;
    // Gives the animator its humanoid avatar for the metadata's current deformations.
    virtual void EnsureAvatar() = 0;
    // Poses the body for measuring (with animation) until EndDeformationSnapshot restores it; the
    // actor rebuilds the animator's humanoid avatar meanwhile (DovinaAvatarMasking).
    virtual void BeginDeformationSnapshot(bool withAnimation) = 0;
    virtual void EndDeformationSnapshot() = 0;
    // Whether the asset of a description's property (by its name, "ClothesTop") came; true for a
    // name the kit does not know and for a property left empty.
    virtual bool PartLoaded(const std::string& propertyName) const = 0;
};

} // namespace qv
