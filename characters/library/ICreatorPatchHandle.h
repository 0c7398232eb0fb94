#pragma once
// One migration of old character templates, run on every listed file that is not registered yet.
namespace qv {

class CharacterReference;
class IFileWrapper;
class QCDFileFormat;

class ICreatorPatchHandle {
public:
    virtual ~ICreatorPatchHandle() = default;
    // True when it changed the template.
    virtual bool Execute(CharacterReference& reference, QCDFileFormat& qcdFile, IFileWrapper& fileWrapper) = 0;
};

} // namespace qv
