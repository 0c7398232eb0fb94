#pragma once
// What the avatar context and its customizers use of the texture customizer (the mixed skin and
// makeup texture): marked dirty by makeup changes, remixed at the end of a customizer pass, its
// held assets released after an update. The texture customizer implements it; DovinaContextParts
// makes it.
namespace qv {

class IDovinaTextureCustomizer {
public:
    virtual ~IDovinaTextureCustomizer() = default;
    virtual void SetDirty() = 0;
    virtual bool IsDirty() const = 0;
    virtual void UpdateTextureIfDirty() = 0;
    virtual void ReleaseDependencies() = 0;
    virtual void Dispose() = 0;
};

} // namespace qv
