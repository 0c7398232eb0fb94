#pragma once
// Builds a creator item from an item file: the metadata components of an ordinary item file, or
// the whole tree of a skeleton (avatar) file, which the item keeps. One step.
#include "characters/items/CCItem.h"
#include "characters/items/SerializedEngineDictionary.h"
#include "content/ContentLoadCommand.h"
#include "contentfile/EngineNodeBase.h"
#include "contentfile/QCFfileType.h"
#include "engine/Ref.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

class LoadCCContentCommand : public ContentLoadCommand<CCItem> {
public:
    inline static const std::vector<std::string> scriptNames = {"BundleVersion", "CharacterItemMeta", "CharacterTables"};

    LoadCCContentCommand(std::shared_ptr<ILoadHandler> loadHandler, std::shared_ptr<ICopyContentFile> copyHandler,
                         std::shared_ptr<ContentFile> file, LoadPriority priority, bool editorMode);

    // Bound to the temporary object: the tree's object records reuse it.
    NodePtr ConstructObjectNode(const std::string& name, QCFResourceType kind, std::uint32_t referenceID);
    // Adds only the script components of scriptNames.
    NodePtr ConstructScriptNode(const std::string& name, QCFResourceType kind, std::uint32_t referenceID);

    engine::Routine LoadContent() override;

    // Appends the dictionary's value of each of its keys, in key order; nothing without one.
    template <class Dictionary>
    static void FindVariationDescriptors(Dictionary* dictionary, CCItem::Descriptors& descriptors) {
        if (!dictionary) return;
        const auto keys = dictionary->GetKeys();
        for (const auto& key : keys) descriptors.push_back((*dictionary)[key]);
    }

    // Where a downloaded item of the category is copied to; none for a category that cannot be
    // one folder name.
    static std::optional<std::string> CopyTarget(const std::string& category, const std::string& fileName);

private:
    static engine::Routine Run(LoadCCContentCommand* self);
    std::shared_ptr<CCItem> ReadItem();
    NodePtr ReadTree(QCFfileType fileType, const std::shared_ptr<const std::vector<std::uint8_t>>& bytes);
    void DestroyTemporaryObject();

    // The temporary object the metadata is rebuilt on; weak, since a failed tree may take it along.
    engine::Ref<engine::Object> deserializeObject;
    bool editorMode = false;
};

} // namespace qv
