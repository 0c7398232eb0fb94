#pragma once
// The kit's own files in the application's streaming-assets folder (the internal bundle
// "DOVINA-INTERNAL" among them). The folder is the built-in resources' root unless set.
#include <memory>
#include <string>

namespace qv {

class DovinaStreamingAssets {
public:
    static constexpr const char* DOVINA_STREAMING_ASSET_DIRECTORY = "dovina_streamingassets";

    class IProvider {
    public:
        virtual ~IProvider() = default;
        virtual std::string GetAssetPath(const std::string& path) = 0;
        virtual std::string GetStreamingAssetPath() = 0;
    };
    static std::shared_ptr<IProvider> provider;

    static std::string GetAssetPath(const std::string& path);
    static std::string GetStreamingAssetPath();
    // The application's streaming-assets folder (a path, or an address containing "://").
    static std::string StreamingAssetsFolder();
    // Empty restores the default.
    static void SetStreamingAssetsFolder(std::string folder);
};

} // namespace qv
