/*
 * Turns a content file into a record by deserialising it onto a temporary object in the current
 * scene and reading the metadata components found there. Run first swaps FileHandle for a copy
 * when one is called for, then ReadRecord parses that file, builds a node tree through the two
 * Construct methods, and lets BuildRecord choose the record type. deserializeObject is shared
 * between ReadRecord and ConstructObjectNode, so it has to exist before the tree is created. The
 * tree and the temporary object are torn down before the record is reported.
 */
#include "content/LoadContentCommand.h"

#include "content/ActorContent.h"
#include "content/ActorMeta.h"
#include "content/ContentMeta.h"
#include "content/MusicContent.h"
#include "content/PackedFileBytes.h"
#include "content/SceneContent.h"
#include "content/SceneMeta.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/EngineScriptNode.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/QCFFileLoader.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/JsonParse.h"
#include "host/platform/BundleVersion.h"
#include "host/platform/CrashHelp.h"

#include <optional>

namespace qv {
namespace {

// Parsing runs with exceptions off, so bad text comes back as a discarded value, which becomes an
// error naming the component, such as "SceneMeta Data is not JSON".
engine::Json ParseData(const std::string& data, const char* what) {
    engine::Json json = engine::ParseJson(data, false);
    if (json.is_discarded()) throw ContentRecordError(std::string(what) + " Data is not JSON");
    return json;
}

// Takes the pointer by reference and clears it, so a repeated call does nothing. The IsDestroyed
// test allows a call after the tree's Destroy, whether or not that already took the object along.
void DestroyObject(engine::Object*& object) {
    if (object && !object->IsDestroyed()) object->GetScene().Destroy(object);
    object = nullptr;
}

} // namespace

LoadContentCommand::LoadContentCommand(std::shared_ptr<ILoadHandler> loadHandler,
                                       std::shared_ptr<ICopyContentFile> copyHandler, std::shared_ptr<ContentFile> file,
                                       LoadPriority priority, bool editor)
    : ContentLoadCommand<ContentBase>(std::move(loadHandler), std::move(copyHandler), std::move(file), priority),
      editorMode(editor) {}

// The resource kind is ignored. The node receives the current value of deserializeObject, which
// ReadRecord sets before the factory can call this.
NodePtr LoadContentCommand::ConstructObjectNode(const std::string& name, QCFResourceType, std::uint32_t referenceID) {
    return std::make_unique<CachedObjectNode>(name, referenceID, deserializeObject);
}

NodePtr LoadContentCommand::ConstructScriptNode(const std::string& name, QCFResourceType kind,
                                                std::uint32_t referenceID) {
    return std::make_unique<EngineScriptNode>(name, kind, referenceID, scriptNames);
}

// The tests are independent rather than chained, so the Data of each component present is parsed:
// broken SceneMeta text throws even if an ActorMeta would have replaced that record. The version
// is null when the object has no BundleVersion.
std::shared_ptr<ContentBase> LoadContentCommand::BuildRecord(engine::Object& main, const ContentFile& file) {
    const BundleVersion* version = main.GetComponent<BundleVersion>();
    std::shared_ptr<ContentBase> record;
    if (auto* meta = main.GetComponent<SceneMeta>()) {
        record = std::make_shared<SceneContent>(file.FileData, ParseData(meta->Data, "SceneMeta"), version,
                                                file.Checksum, file.DiskLocation);
    }
    if (auto* meta = main.GetComponent<ActorMeta>()) {
        record = std::make_shared<ActorContent>(file.FileData, ParseData(meta->Data, "ActorMeta"), version,
                                                file.Checksum, file.DiskLocation);
    }
    if (auto* meta = main.GetComponent<MusicMeta>()) {
        record = std::make_shared<MusicContent>(file.FileData, ParseData(meta->Data, "MusicMeta"), version,
                                                file.Checksum, file.DiskLocation);
    }
    if (auto* meta = main.GetComponent<SoundMeta>()) {
        record = std::make_shared<SoundContent>(file.FileData, ParseData(meta->Data, "SoundMeta"), version,
                                                file.Checksum, file.DiskLocation);
    }
    return record;
}

engine::Routine LoadContentCommand::LoadContent() { return Run(this); }

engine::Routine LoadContentCommand::Run(LoadContentCommand* self) {
    self->IsActive = true;
    const std::shared_ptr<ContentFile> original = self->FileHandle;
    if (!original || !original->FileData || !original->FileData->Exists()) {
        self->Report(original ? original->ID : std::string(), nullptr, ContentLoadType::Bundle);
        co_return;
    }
    if (self->CopyHandler && original->DiskLocation == ContentLocation::DocumentsPath) {
        std::shared_ptr<ContentFile> copy = self->CopyHandler->CopyFile(
            original->FileData->InternalPath(), "Bundles/content/" + original->FileData->Name(), true);
        if (!copy) co_return;
        // The copy takes over the original's location because BuildRecord passes DiskLocation on
        // into the record.
        copy->SetContentLocation(original->DiskLocation);
        self->FileHandle = copy;
    }
    // Two kinds of empty result are kept apart here: an empty optional is not reported, while an
    // optional holding a null pointer is reported as a null record.
    std::optional<std::shared_ptr<ContentBase>> record = self->ReadRecord();
    if (record) self->Report(self->FileHandle->ID, std::move(*record), ContentLoadType::Bundle);
}

std::optional<std::shared_ptr<ContentBase>> LoadContentCommand::ReadRecord() {
    const ContentFile& file = *FileHandle;
    engine::Scene* scene = engine::Scene::Current();
    if (!scene) {
        CrashHelp::Report("LoadContentCommand", "No scene to read " + file.FileData->FullName() + " in");
        // nullptr converts to a filled optional with a null record inside, so Run still reports
        // this failure; only std::nullopt keeps it silent.
        return nullptr;
    }
    deserializeObject = scene->CreateObject(file.FileData->Name());
    NodePtr root;
    std::shared_ptr<ContentBase> record;
    try {
        std::optional<QCFFileFormat> format;
        // Stays null for a file outside the package. The same pointer later selects the
        // CreateNodeTree overload, so the format and the tree read from one source, either memory
        // or the path.
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        if (file.FileData->Internal()) {
            bytes = ReadPackedFileBytes(*file.FileData);
            if (!bytes) throw std::runtime_error("cannot read " + file.FileData->FullName());
            format.emplace(QCFFileFormat::FromMemory(bytes));
        } else {
            format.emplace(file.FileData->InternalPath(), true, QCFfileType::None);
        }
        format->LoadFile(QCFResourceType::READMETADATA, false, false);
        NodeFactory factory({
            {QCFResourceType::OBJECT,
             [this](const std::string& n, QCFResourceType k, std::uint32_t id) { return ConstructObjectNode(n, k, id); }},
            {QCFResourceType::SCRIPT,
             [this](const std::string& n, QCFResourceType k, std::uint32_t id) { return ConstructScriptNode(n, k, id); }},
        });
        root = bytes ? EngineRootNode::CreateNodeTree(format->GetDataBlocks(), bytes, factory)
                     : EngineRootNode::CreateNodeTree(format->GetDataBlocks(), file.FileData->InternalPath(), factory);
        // The early returns in this block skip the cleanup at the end of the method, so each has
        // to destroy the temporary object itself.
        if (!root) {
            DestroyObject(deserializeObject);
            return nullptr;
        }
        QCFFileLoader::DeserializeTree(*root, format->GetDataBlocks(), true);
        engine::Object* main = root->GetSceneObject();
        // DeserializeTree still works from the data blocks, so the format can be unloaded only
        // after it has returned.
        format->Unload();
        if (!main || main->IsDestroyed()) {
            root->Destroy(editorMode);
            DestroyObject(deserializeObject);
            return std::nullopt;
        }
        // Has to run while the tree is alive, since it reads components of the main object that
        // Destroy takes down.
        record = BuildRecord(*main, file);
    } catch (const std::exception& e) {
        CrashHelp::Report("LoadContentCommand", "Reading " + file.FileData->FullName() + " failed: " + e.what(), &e);
        record.reset();
    }
    // Reached after success and after an exception alike. The root is still null if the failure
    // came before the tree was built, for example when the packed bytes could not be read.
    if (root) root->Destroy(editorMode);
    DestroyObject(deserializeObject);
    return record;
}

} // namespace qv
