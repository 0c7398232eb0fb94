#pragma once
// A file of the application's streaming-assets folder ("#<path>"): read as a file, or downloaded
// (and cached) when the folder is an address.
#include "avatarclient/requests/DovinaAssetRequestAssetLoader.h"

namespace qv {

class DovinaAssetRequestStreamingAssetLoader : public DovinaAssetRequestAssetLoader {
public:
    std::string AssetPath() override;
};

} // namespace qv
