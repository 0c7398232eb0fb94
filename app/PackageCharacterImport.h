#pragma once
// Where an imported package's characters go: the character library service's store, through
// its external-file import (the character is listed and becomes an actor).
#include "manuscript/IExternalCharacterLibrary.h"

namespace qv {

class PackageCharacterImport : public IExternalCharacterLibrary {
public:
    bool HasCharacterFile(const std::string& fileName) override;
    void AddCharacterFileExternal(const FileHandlePtr& file, const FileHandlePtr& thumbnail) override;
};

} // namespace qv
