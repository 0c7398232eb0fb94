#pragma once
// Where the custom characters that come with an imported package go.
#include "host/files/IFileHandle.h"

#include <string>

namespace qv {

class IExternalCharacterLibrary {
public:
    virtual ~IExternalCharacterLibrary() = default;
    // Whether the character store already holds a character data file of that name.
    virtual bool HasCharacterFile(const std::string& fileName) = 0;
    // Copies the data file (and the thumbnail, when given and present) into the character store
    // under their own names and adds the character.
    virtual void AddCharacterFileExternal(const FileHandlePtr& file, const FileHandlePtr& thumbnail) = 0;

    // The program's library, installed at start-up; a manuscript library given none of its own uses it.
    static IExternalCharacterLibrary* Current() { return current; }
    static void Provide(IExternalCharacterLibrary* library) { current = library; }

private:
    static inline IExternalCharacterLibrary* current = nullptr;
};

} // namespace qv
