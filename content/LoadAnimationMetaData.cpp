/*
 * Loads the animation metadata archive and turns it into one DatabaseContent record of actions and
 * expressions. Run waits for the load handler frame by frame, InstantiateFirstAsset puts the
 * database component into the current scene, and the enabled items of its two lists become content
 * records. Every path that runs to its end reports once, with a null record when there is no file
 * or no usable archive.
 */
#include "content/LoadAnimationMetaData.h"

#include "animation/AnimationMetaDatabase.h"
#include "content/DatabaseContent.h"
#include "content/JsonAnimationMetaDataSource.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/JsonParse.h"

#include <algorithm>

namespace qv {
namespace {

// The archive's first asset: {"name", "components": [{"type": "AnimationMetaDatabase", <lists>}]}.
// The object is made at the origin; the database component only when the asset lists one.
AnimationMetaDatabase* InstantiateFirstAsset(engine::AssetArchive& archive) {
    // Only the first name is read; further assets in the archive are ignored. Without a current
    // scene there is nowhere to put the object, so the result is null.
    const std::vector<std::string> names = archive.GetAllAssetNames();
    engine::Scene* scene = engine::Scene::Current();
    if (names.empty() || !scene) return nullptr;
    const std::optional<std::string> text = archive.LoadText(names.front());
    // Missing text becomes a null JSON value, which fails the object tests below just like an
    // asset of the wrong shape.
    const engine::Json asset = text ? engine::ParseJson(*text, false) : engine::Json();
    std::string name = names.front();
    if (asset.is_object() && asset.contains("name") && asset["name"].is_string()) name = asset["name"].get<std::string>();
    engine::Object* object = scene->CreateObject(name);
    if (!asset.is_object() || !asset.contains("components") || !asset["components"].is_array()) {
        engine::Log::Error("Animation metadata asset " + names.front() + " lists no components");
        return nullptr;
    }
    for (const engine::Json& component : asset["components"]) {
        if (!component.is_object() || component.value("type", std::string()) != "AnimationMetaDatabase") continue;
        // The first matching component wins, and its own JSON object serves as the source of the
        // lists.
        return object->AddComponent<AnimationMetaDatabase>(std::make_shared<JsonAnimationMetaDataSource>(component));
    }
    return nullptr;
}

template <class Record>
void AddUnique(std::vector<std::shared_ptr<Record>>& list, std::shared_ptr<Record> record) {
    // The first record with an id stays and later ones are dropped. As the source lower-cases ids,
    // "Wave" and "wave" count as the same one.
    const bool taken = std::any_of(list.begin(), list.end(), [&](const auto& r) { return r->ID == record->ID; });
    if (!taken) list.push_back(std::move(record));
}

} // namespace

engine::Routine LoadAnimationMetaData::LoadContent() { return Run(this); }

// Works through a plain pointer, so the command must stay alive until the routine ends; a Job of
// DatabaseUpdateObject holds it that long.
engine::Routine LoadAnimationMetaData::Run(LoadAnimationMetaData* self) {
    self->IsActive = true;
    // A shared copy keeps the file entry alive across the frames awaited below.
    const std::shared_ptr<ContentFile> file = self->FileHandle;
    const std::string id = file ? file->ID : std::string();
    if (!file || !file->FileData || !file->FileData->Exists()) {
        self->Report(id, nullptr, ContentLoadType::AnimationData);
        co_return;
    }
    std::shared_ptr<ILoadHandler> handler = self->LoadHandler ? self->LoadHandler : std::make_shared<AsynchLoadHandler>();
    // The handler's routine is stepped by hand, one step per frame, and its archive is asked for
    // only after the last step.
    engine::Routine loading = handler->Load(file->FileData);
    while (loading.Step()) co_await engine::NextFrame{};
    engine::AssetArchivePtr archive = handler->Bundle();
    std::shared_ptr<ContentBase> record;
    if (archive && archive->AssetCount() > 0) {
        std::vector<std::shared_ptr<ExpressionContent>> expressions;
        std::vector<std::shared_ptr<ActionContent>> actions;
        if (AnimationMetaDatabase* database = InstantiateFirstAsset(*archive)) {
            for (const MetaInfoItem& item : database->ActionDatabase()) {
                if (item.Enabled) AddUnique(actions, std::make_shared<ActionContent>(item.ID, item.Name, item.Text));
            }
            for (const MetaInfoItem& item : database->DialogueDatabase()) {
                if (item.Enabled) AddUnique(expressions, std::make_shared<ExpressionContent>(item.ID, item.Name));
            }
        }
        // Made even when no database component was found; the record then simply has empty lists.
        record = std::make_shared<DatabaseContent>(id, file->FileData, file->DiskLocation, std::move(expressions),
                                                   std::move(actions));
    } else if (archive) {
        engine::Log::Error("Animation metadata archive " + archive->Name() + " holds no asset");
    }
    self->Report(id, std::move(record), ContentLoadType::AnimationData);
}

} // namespace qv
