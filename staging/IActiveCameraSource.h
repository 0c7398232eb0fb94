#pragma once
// Which camera renders now, as the shot computations need it: its aspect ratio (width / height).
// The renderer provides it: the capture camera while capturing, otherwise the preview camera.
namespace qv {

class IActiveCameraSource {
public:
    virtual ~IActiveCameraSource() = default;
    virtual float GetActiveRatio() const = 0;

    static IActiveCameraSource* Current();
    static void Provide(IActiveCameraSource* source);
};

} // namespace qv
