#pragma once
// The phone's asset save and share bridge: a request registers its completion under the asset id
// (replacing an earlier one), and the native answer finds it by that id. Main thread only.
#include "render/FileHandlerStatus.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

class AssetSaveWrappers {
public:
    using Completion = std::function<void(FileHandlerStatus status, const std::string& json)>;

    static void ShareText(const std::string& assetID, const std::string& text, const std::string& subject, Completion callback);
    static void SaveImage(const std::string& assetID, const std::string& imagePath, Completion callback);
    static void ShareImage(const std::string& assetID, const std::string& videoPath, Completion callback);
    static void SaveVideo(const std::string& assetID, const std::string& videoPath, const std::string& name, Completion callback);
    static void ShareVideo(const std::string& assetID, const std::string& videoPath, Completion callback);
    static void AssetSavedCallback(const std::string& assetID, const std::string& jsonData, bool status);

    static std::size_t Pending() { return callbacks.size(); }
    // The asset ids that wait for their answer, in id order.
    static std::vector<std::string> PendingIds() {
        std::vector<std::string> ids;
        for (const auto& entry : callbacks) ids.push_back(entry.first);
        return ids;
    }
    static void Clear() { callbacks.clear(); }

private:
    static void Register(const std::string& assetID, Completion callback);
    static inline std::map<std::string, Completion> callbacks;
};

} // namespace qv
