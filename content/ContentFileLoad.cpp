#include "content/ContentFileLoad.h"

#include <algorithm>
#include <cstdint>

#include "contentfile/QCFFileLoader.h"
#include "engine/Log.h"

#include <vector>

namespace qv {

NodePtr LoadWholeContentFile(const FileHandlePtr& file) {
    if (!file || !file->Exists()) {
        engine::Log::Error("Content file is missing: " + (file ? file->FullName() : std::string()));
        return nullptr;
    }
    try {
        if (!file->Internal()) {
            return QCFFileLoader::LoadFile(file->InternalPath(), QCFResourceType::ALL, false, true);
        }
        auto stream = file->GetFileStream(FileMode::Open);
        if (!stream) return nullptr;
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(
            static_cast<std::size_t>(std::max<std::int64_t>(stream->Length(), 0)));
        std::size_t got = 0;
        while (got < bytes->size()) {
            const std::size_t n = stream->Read(*bytes, got, bytes->size() - got);
            if (n == 0) break;
            got += n;
        }
        stream->Close();
        bytes->resize(got);
        return QCFFileLoader::LoadBytes(std::move(bytes), QCFResourceType::ALL, false, true, file->FullName());
    } catch (const std::exception& e) {
        engine::Log::Error("Unable to load content file " + file->FullName() + ": " + e.what());
        return nullptr;
    }
}

} // namespace qv
