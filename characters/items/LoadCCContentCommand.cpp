/*
 * Turns the command's content file into a CCItem within a single coroutine that never suspends.
 * Run checks the file and reports the outcome, ReadItem does the work, and ReadTree parses the
 * data by file type. They share two members: deserializeObject, which has to be set before a tree
 * is built because the object nodes are bound to it, and FileHandle, which ReadItem swaps for the
 * installed copy or clears when there is none. Tree and temporary object are released on every
 * path unless an avatar item keeps them.
 */
#include "characters/items/LoadCCContentCommand.h"

#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/CharacterItemMeta.h"
#include "characters/items/CharacterTables.h"
#include "content/PackedFileBytes.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/EngineScriptNode.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/QCFFileLoader.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/platform/BundleVersion.h"
#include "host/platform/CrashHelp.h"

namespace qv {

LoadCCContentCommand::LoadCCContentCommand(std::shared_ptr<ILoadHandler> loadHandler,
                                           std::shared_ptr<ICopyContentFile> copyHandler,
                                           std::shared_ptr<ContentFile> file, LoadPriority priority, bool editor)
    : ContentLoadCommand<CCItem>(std::move(loadHandler), std::move(copyHandler), std::move(file), priority),
      editorMode(editor) {}

// Takes the pointer out of deserializeObject at the moment the node is made, so ReadItem creates
// that object before it calls ReadTree.
NodePtr LoadCCContentCommand::ConstructObjectNode(const std::string& name, QCFResourceType, std::uint32_t referenceID) {
    return std::make_unique<CachedObjectNode>(name, referenceID, deserializeObject.Get());
}

NodePtr LoadCCContentCommand::ConstructScriptNode(const std::string& name, QCFResourceType kind,
                                                  std::uint32_t referenceID) {
    return std::make_unique<EngineScriptNode>(name, kind, referenceID, scriptNames);
}

std::optional<std::string> LoadCCContentCommand::CopyTarget(const std::string& category, const std::string& fileName) {
    // Both come from a downloaded file's name: each must stay one plain folder or file name.
    if (!IsSafeRelativePath(category, false) || !IsSafeRelativePath(fileName, false)) return std::nullopt;
    // Category "Hair" and file name "a.bin" give "CharacterCreatorItems/Hair/a.bin".
    return "CharacterCreatorItems/" + category + "/" + fileName;
}

engine::Routine LoadCCContentCommand::LoadContent() { return Run(this); }

// Static, with the command passed as a plain pointer: the command has to outlive the routine.
engine::Routine LoadCCContentCommand::Run(LoadCCContentCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile> file = self->FileHandle;
    // A missing file is still answered, with a null item; the ID is empty when there is no handle
    // at all.
    if (!file || !file->FileData || !file->FileData->Exists()) {
        self->Report(file ? file->ID : std::string(), nullptr, ContentLoadType::Bundle);
        co_return;
    }
    std::shared_ptr<CCItem> item;
    try {
        item = self->ReadItem();
    } catch (const std::exception& e) {
        // The throw skipped ReadItem's own cleanup, so the temporary object is removed here.
        // Unwinding has already destroyed an unclaimed tree by then, possibly with that object,
        // which the weak reference allows for.
        CrashHelp::Report("LoadCCContentCommand", "Reading " + file->FileData->FullName() + " failed: " + e.what(), &e);
        self->DestroyTemporaryObject();
        item.reset();
    }
    // A failed copy reports nothing; every other road ends here.
    if (self->FileHandle) self->Report(self->FileHandle->ID, std::move(item), ContentLoadType::Bundle);
}

// Non-null bytes are the content of a packed file; null means the file is opened by its path. A
// type other than Avatar or CCItem gives null, which ReadItem treats as a refused file.
NodePtr LoadCCContentCommand::ReadTree(QCFfileType fileType, const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    const IFileHandle& data = *FileHandle->FileData;
    if (fileType == QCFfileType::Avatar) {
        return bytes ? QCFFileLoader::LoadBytes(bytes, QCFResourceType::ALL, false, true, data.FullName())
                     : QCFFileLoader::LoadFile(data.InternalPath(), QCFResourceType::ALL, false, true, false);
    }
    if (fileType != QCFfileType::CCItem) return nullptr;
    std::optional<QCFFileFormat> format;
    if (bytes) {
        format.emplace(QCFFileFormat::FromMemory(bytes, data.FullName()));
    } else {
        format.emplace(data.InternalPath(), true, QCFfileType::None);
    }
    format->LoadFile(QCFResourceType::READMETADATA, false, false);
    NodeFactory factory({
        {QCFResourceType::OBJECT,
         [this](const std::string& n, QCFResourceType k, std::uint32_t id) { return ConstructObjectNode(n, k, id); }},
        {QCFResourceType::SCRIPT,
         [this](const std::string& n, QCFResourceType k, std::uint32_t id) { return ConstructScriptNode(n, k, id); }},
    });
    // The tree is built from the format's data blocks and then filled from the same blocks, so
    // Unload has to wait until both are done.
    NodePtr root = bytes ? EngineRootNode::CreateNodeTree(format->GetDataBlocks(), bytes, factory)
                         : EngineRootNode::CreateNodeTree(format->GetDataBlocks(), data.InternalPath(), factory);
    if (root) QCFFileLoader::DeserializeTree(*root, format->GetDataBlocks(), true);
    format->Unload();
    return root;
}

// Returns null for a refused file, a failed copy or a file without item metadata, and throws when
// there is no scene or a packed file cannot be read. Only the failed copy also clears FileHandle,
// which is how Run tells it apart.
std::shared_ptr<CCItem> LoadCCContentCommand::ReadItem() {
    // Held here: a copy replaces FileHandle halfway.
    const std::shared_ptr<ContentFile> original = FileHandle;
    const ContentFile& file = *original;
    engine::Scene* scene = engine::Scene::Current();
    if (!scene) throw std::runtime_error("no scene to read the item in");
    deserializeObject = scene->CreateObject(file.FileData->Name());

    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    QCFfileType fileType = QCFfileType::None;
    if (file.FileData->Internal()) {
        // A packed file is read once and its bytes serve both the header check and the tree. The
        // other branch reads only the header here, and ReadTree opens the path again.
        bytes = ReadPackedFileBytes(*file.FileData);
        if (!bytes) throw std::runtime_error("cannot read " + file.FileData->FullName());
        fileType = static_cast<QCFfileType>(QCFFileFormat::FromMemory(bytes, file.FileData->FullName()).GetHeader().GetFileType());
    } else {
        fileType = static_cast<QCFfileType>(QCFFileFormat(file.FileData->InternalPath(), true).GetHeader().GetFileType());
    }

    NodePtr root = ReadTree(fileType, bytes);
    if (!root) {
        engine::Log::Error("Not a creator item file: " + file.FileData->FullName() + " (file type " +
                           std::to_string(static_cast<std::int32_t>(fileType)) + ")");
        // Every null tree ends here, and the source file is deleted with it unless it lies in the
        // built-in location.
        if (file.DiskLocation != ContentLocation::BuiltinPath) DeleteContentFile(&file);
        DestroyTemporaryObject();
        return nullptr;
    }
    // Whatever happens from here on, a tree that no item keeps releases its objects.
    struct TreeGuard {
        // A reference, not a copy: once root has been moved into an item it is null and the
        // destructor does nothing. Otherwise the tree dies when ReadItem returns, and its
        // components with it.
        NodePtr& root;
        bool editorMode;
        ~TreeGuard() {
            if (root) root->Destroy(editorMode);
        }
    } guard{root, editorMode};

    // A tree without a scene object leaves all three component pointers null, so no item is built
    // and the error near the end is logged.
    engine::Object* main = root->GetSceneObject();
    CharacterItemMeta* meta = main ? main->GetComponent<CharacterItemMeta>() : nullptr;
    CharacterAvatarMeta* avatar = main ? main->GetComponent<CharacterAvatarMeta>() : nullptr;
    const BundleVersion* version = main ? main->GetComponent<BundleVersion>() : nullptr;
    // Category, gender, bundle type and checksum come from the file's name, not from its content.
    const CCItemID parsed = CharacterSaveLoadHelp::ParseCCItemID(file.FileData->Name());

    // Runs after the tree has been read, so a file that fails to parse is not installed.
    if (CopyHandler && file.DiskLocation == ContentLocation::DocumentsPath) {
        const std::optional<std::string> target = CopyTarget(parsed.Category, file.FileData->Name());
        std::shared_ptr<ContentFile> copy;
        if (target) {
            copy = CopyHandler->CopyFile(file.FileData->InternalPath(), *target, true);
        } else {
            engine::Log::Error("Refusing to install the creator item " + file.FileData->Name() + " under the category \"" +
                               parsed.Category + "\"");
        }
        if (!copy) {
            // The null handle is what keeps Run from reporting.
            FileHandle = nullptr;
            DestroyTemporaryObject();
            return nullptr;
        }
        copy->SetContentLocation(file.DiskLocation);
        FileHandle = copy;
    }
    // The installed copy if one was made, else the original. The item takes its file data and
    // location from here, while "file" still means the original.
    const ContentFile& kept = *FileHandle;

    std::shared_ptr<CCItem> item;
    if (meta) {
        CCItem::Descriptors descriptors;
        // The order of these calls fixes the order of the item's descriptors: table by table, and
        // by key within each. Without tables the list stays empty.
        if (auto* tables = main->GetComponent<CharacterTables>()) {
            FindVariationDescriptors(&tables->ColorVariations, descriptors);
            FindVariationDescriptors(&tables->SkinVariations, descriptors);
            FindVariationDescriptors(&tables->HairColorVariations, descriptors);
            FindVariationDescriptors(&tables->PatternVariations, descriptors);
            FindVariationDescriptors(&tables->EyeColorVariations, descriptors);
            FindVariationDescriptors(&tables->LipColorVariations, descriptors);
            FindVariationDescriptors(&tables->MakeupTextures, descriptors);
            FindVariationDescriptors(&tables->EyebrowTextures, descriptors);
            FindVariationDescriptors(&tables->Sets, descriptors);
        }
        item = std::make_shared<CCItem>(kept.ID, parsed.Category, parsed.Gender, parsed.BundleType, kept.FileData, version,
                                        parsed.Checksum, kept.DiskLocation);
        item->SetDependencies(meta->GetData(), std::move(descriptors));
    }
    bool keepsTemporaryObject = false;
    if (avatar) {
        // The ID comes from the avatar component instead of the content file. If the file also has
        // item metadata, this item replaces the one built above.
        item = std::make_shared<CCItem>(avatar->ID, parsed.Category, parsed.Gender, parsed.BundleType, kept.FileData,
                                        version, parsed.Checksum, kept.DiskLocation);
        // The item's tree may have been read onto the temporary object: it stays with the item.
        keepsTemporaryObject = main == deserializeObject.Get();
        item->Load(std::move(root));
    }
    if (!meta && !avatar) engine::Log::Error("A creator item file without item metadata: " + kept.FileData->FullName());
    if (keepsTemporaryObject) {
        // Dropping the reference without destroying the object leaves it alive for the item.
        deserializeObject = nullptr;
    } else {
        DestroyTemporaryObject();
    }
    return item;
}

// Can be called again at any point: the reference is cleared first, and an object that is already
// gone is skipped.
void LoadCCContentCommand::DestroyTemporaryObject() {
    engine::Object* object = deserializeObject.Get();
    deserializeObject = nullptr;
    if (!object) return;
    if (editorMode) {
        object->GetScene().DestroyImmediate(object);
    } else {
        object->GetScene().Destroy(object);
    }
}

} // namespace qv
