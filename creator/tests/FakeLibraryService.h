/*
 * Each callback here runs before the method that received it returns, so a test needs no waiting,
 * but a caller must be ready to be called back in the middle of its own call. Two separate pieces
 * of state drive the answers. The map of saved records serves lookup, rename, copy and delete,
 * while the last template given to CreateNewCharacter decides what UpdateActiveCharacter and
 * SetCharacterAnimation report. Building does not add to the saved records; a test fills those
 * with Save.
 */
#pragma once
// A character library of saved records in memory, answering at once, with its busy flags and
// the build's outcome set by the test. Leaving the creator saves what the test tells it to.
#include "characters/data/CharacterReference.h"
#include "characters/data/ExtendedJObject.h"
#include "host/startup/ICreatorService.h"
#include "host/startup/ICreatorStage.h"

#include "engine/Component.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace qv::creatortest {

class FakeLibraryService : public engine::Component, public ICreatorService {
public:
    bool updating = false;
    bool baking = false;
    bool buildSucceeds = true;
    bool throwOnDelete = false;
    // Null makes CloseActiveCharacter report that nothing was saved.
    std::shared_ptr<CharacterReference> closeResult;
    std::map<std::string, CharacterReferencePtr> saved;
    CharacterTemplatePtr built;
    ICreatorStage* closedWith = nullptr;
    int animatorLoads = 0, animatorUnloads = 0, closes = 0;

    static CharacterReferencePtr Record(const engine::Json& characterTemplate) {
        auto reference = std::make_shared<CharacterReference>();
        reference->JSONTemplate = std::make_shared<ExtendedJObject>(characterTemplate);
        return reference;
    }
    // The key comes from the template's own "id", so saving the same id again replaces the record,
    // and a template without an id lands under the empty key.
    void Save(const engine::Json& characterTemplate) { saved[characterTemplate.value("id", "")] = Record(characterTemplate); }

    CharacterObject* ActiveCharacter() const override { return nullptr; }
    bool IsUpdatingCharacter() const override { return updating; }
    bool IsBakingCharacter() const override { return baking; }
    bool IsListingCharacters() const override { return false; }
    std::string ActivePlayingAnimation() const override { return {}; }
    // Only the id "incomplete" reports a missing item; other ids get an empty array.
    void ValidateExistingCharacter(const std::string& id, JsonCallback callback) override {
        engine::Json missing = engine::Json::array();
        if (id == "incomplete") missing.push_back("model.male.top.gone");
        callback(missing);
    }
    void CreateNewCharacter(CharacterTemplatePtr characterTemplate, ReferenceCallback callback) override {
        // Stored before the outcome is checked, so a failed build still leaves the requested
        // template here for a test to inspect.
        built = characterTemplate;
        if (!buildSucceeds) return callback(nullptr);
        auto reference = std::make_shared<CharacterReference>();
        reference->JSONTemplate = characterTemplate;
        callback(reference);
    }
    CharacterReferencePtr GetCharacterReference(const std::string& id) const override {
        const auto it = saved.find(id);
        return it == saved.end() ? nullptr : it->second;
    }
    void AddCharacterFileExternal(IContentManager<ContentBase>*, FileHandlePtr, FileHandlePtr) override {}
    void DestroyActiveCharacter() override {}
    void UpdateActiveCharacter(CharacterTemplatePtr characterTemplate, TemplateCallback callback) override {
        // The template is handed back either way; the flag is true only after a CreateNewCharacter
        // call with a template, and while updating is off.
        callback(characterTemplate, built != nullptr && !updating);
    }
    void UpdateCharacterName(const std::string& id, const std::string& name, ReferenceCallback callback) override {
        const auto it = saved.find(id);
        if (it == saved.end()) return;
        auto lower = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return s;
        };
        // Names are compared without regard to case, so renaming "Anna" to "ANNA" calls back null
        // and keeps the stored spelling.
        if (lower(it->second->JSONTemplate->Text("name")) == lower(name)) return callback(nullptr);
        // The record is edited in place, so references handed out earlier show the new name too.
        it->second->JSONTemplate->Data()["name"] = name;
        callback(it->second);
    }
    void CloseActiveCharacter(ICreatorStage* stage, CloseCallback callback, std::shared_ptr<QCDFileFormat>) override {
        ++closes;
        closedWith = stage;
        callback(closeResult != nullptr, closeResult);
    }
    void CopyCharacter(const std::string& id, const std::string& name, ReferenceCallback callback) override {
        const auto it = saved.find(id);
        if (it == saved.end()) return callback(nullptr);
        engine::Json copy = it->second->JSONTemplate->Data();
        // Copying "a" stores "a-copy", and copying "a" again replaces that first copy. The lookup
        // below must build the same key, or it would insert an empty entry.
        copy["id"] = id + "-copy";
        copy["name"] = name;
        Save(copy);
        callback(saved[id + "-copy"]);
    }
    void DeleteCharacterFile(const std::string& id, std::function<void()> callback) override {
        // Thrown before the erase, so the record stays and the callback does not run.
        if (throwOnDelete) throw std::runtime_error("Not enough disk space");
        saved.erase(id);
        if (callback) callback();
    }
    void SetCharacterAnimation(const std::string&, JsonCallback callback) override {
        callback(engine::Json{{"status", built ? "success" : "failure"}});
    }
    engine::Json GetAllCharacterTemplates() const override { return engine::Json::array(); }
    void ItemDownloaded(const std::string&) override {}
    void LoadAnimator() override { ++animatorLoads; }
    void UnloadAnimator() override { ++animatorUnloads; }
    void SetFileErrorHandler(FileErrorHandler) override {}
};

} // namespace qv::creatortest
