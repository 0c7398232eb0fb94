#pragma once
// The composition root: every service that one subsystem needs of another is installed here, at
// start-up, and checked before the first frame. A service that nobody installed stops the start
// with its name, instead of leaving a subsystem to do nothing.
#include "engine/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
class Scene;
class Transform;
} // namespace engine

namespace qv {

class CharacterThumbnailCapture;
class PackageCharacterImport;
class ContentAnimationMetaDataLookup;
class ManuscriptExtensions;
class ShaderLibrary;
class StandaloneFileHandler;
class TextPlateService;
class UserInterface;

class ProgramServices {
public:
    explicit ProgramServices(engine::Scene& scene);
    ~ProgramServices();
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

    // Everything that must be in place before the start-up component exists: the screen, the
    // sound, the subsystems' factories and sources.
    void Install();
    // What the start-up component takes from the program (its resource sources).
    void Configure(UserInterface& ui);
    // Text plates show on one picture in front of the stage camera.
    void InstallTextPlates(engine::Transform& stageCamera);
    // The names of the services nobody installed; empty when the program can start.
    std::vector<std::string> Missing(const UserInterface& ui) const;
    // The names of the services in place, for the log.
    std::vector<std::string> Installed(const UserInterface& ui) const;
    // The same for the services that the start-up's own components provide as they start (the
    // capture storage of the preview controller), asked once the main view exists.
    std::vector<std::string> MissingAfterStartUp(const UserInterface& ui) const;
    std::vector<std::string> InstalledAfterStartUp(const UserInterface& ui) const;
    // Withdraws what Install published.
    void Uninstall();

private:
    struct Check {
        const char* name;
        bool (*installed)(const UserInterface& ui);
    };
    static const std::vector<Check>& Checks();
    static const std::vector<Check>& ChecksAfterStartUp();
    static std::vector<std::string> Names(const std::vector<Check>& checks, const UserInterface& ui, bool installed);

    engine::Scene& scene_;
    std::unique_ptr<ContentAnimationMetaDataLookup> metaDataLookup_;
    std::unique_ptr<StandaloneFileHandler> fileHandler_;
    std::unique_ptr<ManuscriptExtensions> manuscriptExtensions_;
    std::unique_ptr<ShaderLibrary> shaderLibrary_;
    // The text plate service InstallTextPlates made; withdrawn with the rest.
    TextPlateService* textPlates_ = nullptr;
    // The object whose component steps the avatar kit's asset routines.
    engine::Ref<engine::Object> assetPump_;
    // The object of the character library service.
    engine::Ref<engine::Object> characterLibrary_;
    std::unique_ptr<CharacterThumbnailCapture> thumbnailCapture_;
    std::unique_ptr<PackageCharacterImport> packageCharacters_;
};

} // namespace qv
