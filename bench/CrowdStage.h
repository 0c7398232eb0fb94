#pragma once
// The stage of the rendering benchmarks: the crowd on the render tests' stage, the preview
// camera looking at it from behind and above.
#include "BenchCrowd.h"
#include "render/tests/PreviewStage.h"

#include "engine/Transform.h"

namespace bench {

struct CrowdStage : qv::rendertest::Stage {
    BenchCrowd crowd{scene};
    int frame = 0;

    CrowdStage() {
        previewObject->GetTransform().SetPosition({0, 3, -12});
        previewObject->GetTransform().LookAt(engine::Vector3(0, 1, 0));
    }

    // The crowd posed for the next frame, then the frame run.
    void Frame() {
        ++frame;
        crowd.Pose(frame);
        Step();
    }
};

} // namespace bench
