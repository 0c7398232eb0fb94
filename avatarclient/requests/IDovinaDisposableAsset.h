#pragma once

namespace qv {

// Plain-data assets that own something to let go of (chunked textures, eyes, makeup sets).
class IDovinaDisposableAsset {
public:
    virtual ~IDovinaDisposableAsset() = default;
    virtual void Dispose() = 0;
};

} // namespace qv
