#pragma once
// Every storage location of the application. Local folder getters create their folder on each
// read, so callers may write into the result at once. Local paths are the root text plus a fixed
// suffix ("/Voices/"), so they end with "/".
#include <string>

namespace qv {

class FilePaths {
public:
    // Chooses the save directory: appDir when it can be written, else the persistent data folder.
    static void SetApplicationSavePath(const std::string& appDir);
    static bool CanWriteToFolder(const std::string& folderPath);
    // Creates the folder (and its parents) when missing; a failure is reported, not thrown.
    static std::string CreateMissingDirectory(const std::string& path);

    // Empty until SetApplicationSavePath.
    static std::string LocalApplicationPath();
    static std::string LocalSavePath();

    // The platform's folders: $XDG_DATA_HOME/quorvane (else ~/.local/share/quorvane) and
    // $XDG_CACHE_HOME/quorvane (else ~/.cache/quorvane). An empty override restores the default.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(const std::string& path);
    static std::string TemporaryCachePath();
    static void SetTemporaryCachePath(const std::string& path);

    // Local folders and files. Reading any of these before SetApplicationSavePath throws
    // std::logic_error and creates nothing (the bare suffix would be a folder at the root).
    static std::string LocalVoicesPath();
    static std::string LocalContentPath();
    static std::string LocalCharacterCreatorFilesPath();
    static std::string LocalAnimatorsPath();
    static std::string LocalCCItemsPath();
    static std::string LocalBuiltInVoicesPath();
    static std::string LocalLanguagesPath();
    static std::string LocalPlotsDataPath();
    static std::string VoiceRecordingsFilePath();
    static std::string MicrophoneCalibrationPath(); // a file; nothing is created
    static std::string SerializedLocalStoragePath(); // creates its folder
    static std::string TTSSampleDataPath();          // under the temporary cache folder; needs no save path

    // Relative paths inside the packed application assets; never created.
    inline static const std::string BuiltinCharactersPath = "Content/characters";
    inline static const std::string BuiltinExtrasPath = "Content/extracharacters";
    inline static const std::string BuiltinScenesPath = "Content/scenes";
    inline static const std::string BuiltinSoundsPath = "Content/sounds";
    inline static const std::string BuiltinMusicPath = "Content/music";
    inline static const std::string BuiltInCCItemsPath = "Content/items";
    inline static const std::string BuiltinVoicesPath = "Content/voices";
    inline static const std::string BuiltinVoiceSamplesPath = "Content/voicesamples";
    inline static const std::string BuiltinVideosPath = "Content/video";
    inline static const std::string BuiltinPlotsPath = "Content/plots";
    inline static const std::string BuiltinCustomCharactersPath = "Content/customcharacters";
    inline static const std::string RandomNamesPath = "JSON/CharacterCreatorNames/randomNames.json";
    inline static const std::string CharacterCreatorTemplatePath = "CharacterCreatorTemplates";
    inline static const std::string BuiltinContentManifestPath = "JSON/ContentManifest/builtincontentmanifest.json";
    inline static const std::string AnimationPresetsPath = "Animation/CCAnimations";
    inline static const std::string FacialAnimationData = "Animation/Android";
    inline static const std::string AnimationMetaData = "Animation/Android";
    inline static const std::string BuiltinAnimatorsPath = "AnimatorBundle/Android";
    inline static const std::string PredefinedMicrophoneCalibrationsPath =
        "MicrophoneCalibrationData/Android/calibration.json";

    // Forgets the save path and the folder overrides; for tests.
    static void Reset();
};

} // namespace qv
