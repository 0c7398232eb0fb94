/*
 * Loads a node tree in one of two ways: by path for a file on storage, from memory for a packed
 * one. Exceptions from either way are logged and become null.
 */
#include "content/ContentFileLoad.h"

#include "content/PackedFileBytes.h"
#include "contentfile/QCFFileLoader.h"
#include "engine/Log.h"

namespace qv {

NodePtr LoadWholeContentFile(const FileHandlePtr& file, bool optimizedLoad) {
    if (!file || !file->Exists()) {
        engine::Log::Error("Content file is missing: " + (file ? file->FullName() : std::string()));
        return nullptr;
    }
    try {
        if (!file->Internal()) {
            return QCFFileLoader::LoadFile(file->InternalPath(), QCFResourceType::ALL, false, optimizedLoad);
        }
        auto bytes = ReadPackedFileBytes(*file);
        if (!bytes) {
            engine::Log::Error("Content file is unreadable or too large: " + file->FullName());
            return nullptr;
        }
        // The buffer is given away here. Both loader calls pass the same kind and flags, so a
        // change to one belongs in the other.
        return QCFFileLoader::LoadBytes(std::move(bytes), QCFResourceType::ALL, false, optimizedLoad, file->FullName());
    } catch (const std::exception& e) {
        engine::Log::Error("Unable to load content file " + file->FullName() + ": " + e.what());
        return nullptr;
    }
}

} // namespace qv
