#pragma once
// Reads only the metadata components of a scene, actor, music or sound content file and builds
// the matching record; the content itself is built when the record is instantiated.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"
#include "contentfile/EngineNodeBase.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

class LoadContentCommand : public ContentLoadCommand<ContentBase> {
public:
    inline static const std::vector<std::string> scriptNames = {"BundleVersion", "ActorMeta", "SceneMeta", "MusicMeta",
                                                                "SoundMeta"};

    LoadContentCommand(std::shared_ptr<ILoadHandler> loadHandler, std::shared_ptr<ICopyContentFile> copyHandler,
                       std::shared_ptr<ContentFile> file, LoadPriority priority, bool editorMode);

    // Bound to the temporary object: the tree's object records reuse it.
    NodePtr ConstructObjectNode(const std::string& name, QCFResourceType kind, std::uint32_t referenceID);
    // Adds only the script components of scriptNames.
    NodePtr ConstructScriptNode(const std::string& name, QCFResourceType kind, std::uint32_t referenceID);

    engine::Routine LoadContent() override;

    // The record of a main object's metadata components, the last found of SceneMeta, ActorMeta,
    // MusicMeta, SoundMeta winning; null without any. Throws ContentRecordError.
    static std::shared_ptr<ContentBase> BuildRecord(engine::Object& mainObject, const ContentFile& file);

private:
    static engine::Routine Run(LoadContentCommand* self);
    // The record or null to report; nullopt (nothing to report) for a tree without a main object.
    std::optional<std::shared_ptr<ContentBase>> ReadRecord();

    engine::Object* deserializeObject = nullptr;
    bool editorMode = false;
};

} // namespace qv
