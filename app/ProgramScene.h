#pragma once
// The program's start-up scene: the stage camera (with the sound track's generator), the
// off-screen capture camera, the watermark, the text plates in front of the stage camera, and the
// host on "UICamera" (the camera that clears the screen after the others, the presenter that sends
// the screen to the page, the main and modal views, the user interface configured by the services).
// The program and its benchmarks build the same scene.
namespace engine {
class Scene;
}

namespace qv {

class ProgramServices;
class UserInterface;

class ProgramScene {
public:
    // Builds the scene; the caller checks the services the interface still misses.
    static UserInterface* Build(engine::Scene& scene, ProgramServices& services);
};

} // namespace qv
