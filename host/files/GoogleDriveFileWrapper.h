#pragma once
// The file store on the user's cloud drive, reached through the Android drive plugin. The plugin
// keeps a local mirror of the drive; the store hands out handles to mirror files and asks the
// plugin to push changes back. Listing requests are answered later, from the plugin's thread,
// through the application events RecievedGoogleDriveRequest and RecievedGoogleDriveDownload.
//
// Every RequestFiles and DownloadFiles ends in exactly one call of its callback: with the paths
// the plugin answered, or with an empty list when the plugin cannot be called, its answer is not
// a JSON array of texts, no answer came within the time-out (plus ANSWER_GRACE_SECONDS), or
// InitJNI released it. A callback that the time-out releases runs on the store's timer thread.
//
// The class subscribes its answer handlers to the hub of ApplicationEventServiceProvider when it
// is first used (and again when another hub is published); like every hub subscription that
// happens on the main thread, so the first use belongs there (InitJNI, or making a store).
#include "engine/Json.h"
#include "host/files/IFileWrapper.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

class GoogleDriveFileWrapper : public IFileWrapper, public std::enable_shared_from_this<GoogleDriveFileWrapper> {
public:
    inline static const std::string PLUGIN_CLASS = "com/quorvane/googleintegration/drive/DrivePlugin";
    static constexpr double ANSWER_GRACE_SECONDS = 1.0;

    GoogleDriveFileWrapper();

    const std::string& RootPath() const { return rootPath; }

    bool IsRemote() const override { return true; }
    void RequestFiles(const std::string& folder, const std::string& filter, float timeout,
                      FileListCallback OnRequestComplete) override;
    void DownloadFiles(const std::vector<std::string>& downloadList, float timeout,
                       FileListCallback OnDownloadComplete) override;
    // The operations below need an initialised drive; otherwise they log and give their empty
    // result. Names that would become drive paths are checked like local ones.
    void DeleteFile(const std::string& path) override;
    void Sync(const std::string& path) override;
    // The plugin gets the filter with every "*" removed ("*.png" -> ".png").
    std::vector<FileHandlePtr> ListFiles(const std::string& folder, const std::string& filter) override;
    FileHandlePtr FindFile(const std::string& folder, const std::string& fileName) override;
    // Null when the plugin gives no mirror path; a refused name throws std::invalid_argument.
    FileHandlePtr CreateFile(const std::string& name) override;
    std::optional<std::string> CreateDirectory(const std::string& name) override;
    // Always none; an empty name is refused (it would match every file).
    std::optional<std::string> DeleteDirectory(const std::string& name) override;
    void AttachState() override;
    void DetachState() override;

    // (Re)binds the plugin and releases every pending request with an empty list.
    static void InitJNI();
    // The plugin's reply object; none when the plugin is missing or its reply is not a JSON object.
    static std::optional<engine::Json> Initialize(const std::string& environment);
    static void Unitialize();
    static bool Initialized();
    // The answers to RequestFiles and DownloadFiles; any thread.
    static void GoogleDriveRequestComplete(const std::string& id, const std::string& json);
    static void GoogleDriveDownloadComplete(const std::string& id, const std::string& json);
    // Requests still waiting for their answer (requests, downloads).
    static std::size_t PendingRequests();
    static std::size_t PendingDownloads();

private:
    std::shared_ptr<IFileWrapper> Self();
    bool Guard() const;

    std::string rootPath = "/";
};

} // namespace qv
