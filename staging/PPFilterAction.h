#pragma once
// A filter that is one of the renderer's post-processing volumes, switched by its enabled flag.
#include "manuscript/FilterActionBase.h"

#include "engine/Ref.h"

namespace engine {
class PostProcessVolume;
}

namespace qv {

class PPFilterAction : public FilterActionBase {
public:
    // The volume is the renderer's; none makes a filter that does nothing.
    explicit PPFilterAction(engine::PostProcessVolume* volume);

    void Apply() override;
    void Reset() override;
    std::unique_ptr<FilterActionBase> Clone() const override;
    void Initialize() override {}

    engine::PostProcessVolume* Volume() const;

private:
    // Reads as null once the renderer's volume is destroyed.
    engine::Ref<engine::PostProcessVolume> volume;
};

} // namespace qv
