#pragma once
// The application's content catalogue: every packed and installed content file listed into one
// load request at start-up, the rule of which of two records with one id stays, the default
// voices, and the catalogue the screens list. Main thread only.
#include "content/ContentLoaderBase.h"
#include "characters/data/CharacterReference.h"
#include "content/VoiceContent.h"
#include "host/platform/BuildSetting.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

namespace qv {

class IFileWrapper;

class ContentManager : public ContentLoaderBase<ContentBase> {
public:
    static constexpr int kJobsPerCore = 16;
    // Loads of a downloaded file run in small batches beside the running program.
    static constexpr int kInstallJobs = 4;

    // The catalogue; set when the component awakes, cleared when it is destroyed.
    static ContentManager* Instance();
    // Makes start-up add this catalogue to its object (the host knows only its interface).
    static void InstallStartupHook();

    std::string defaultFemaleVoice;
    std::string defaultMaleVoice;

    void Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate);
    // Lists every content folder into one update; returns at once, the load runs in later frames.
    void Initialize(const BuildSetting& activeBuildSetting, std::function<void(float)> progress,
                    std::function<void(bool)> ready, bool editorMode);
    // Removes the old ".voice" files lying directly in the voices folder.
    void DeleteOldContent();

    bool DatabaseReady() const override { return !IsLoadingContent(); }
    void UpdateDatabase(UpdatePtr update) override;
    void ContentLoadComplete() override {}
    bool VersionControlBundle(const std::string& id, RecordPtr record, ContentLoadType type) override;
    void DeleteExternalResources() override;

    // False with the missing default ids appended when no speech service voice is installed and a
    // default voice is missing or only a sample.
    bool IsDefaultVoicesInstalled(engine::Json& missing) const;
    VoiceContent* GetDefaultVoice(const std::string& gender, const std::string& userLanguage) const;
    // The actor record of a saved character in its store (none for one that ships), replacing
    // whatever the id held (its unreferenced instance destroyed); stored without a version check
    // or a content-added event.
    void InitializeNewCustomCharacter(const std::string& id, std::shared_ptr<CharacterReference> character,
                                      std::optional<VoiceEffect> voiceEffect, IFileWrapper* fileWrapper);
    // The catalogue for the screens: scenes, characters, extras, music, sounds and voices.
    void GetContentAsJSON(const std::string& gender, std::function<void(const engine::Json&)> callback) override;

    template <class U>
    std::map<std::string, U*> GetAvailableContent() const {
        std::map<std::string, U*> out;
        for (const auto& [key, record] : AvailableContent) {
            if (record && typeid(*record) == typeid(U)) out.emplace(key, static_cast<U*>(record.get()));
        }
        return out;
    }

    // Sample voices stand in until the full voice of their id arrives.
    static bool IsSampleVoice(const ContentBase& record);

    void Awake() override;
    void OnDestroy() override;

protected:
    std::string DatabaseName() const override { return "ContentManager"; }

private:
    VoiceContent* DefaultVoiceFor(const std::string& gender, const std::string& userLanguage, int depth) const;
};

} // namespace qv
