#pragma once
// What the actor uses of the platform client's avatar metadata (parsed from a template's
// "definition"): the kit reads the rest.
namespace qv {

class IDovinaMetadata {
public:
    virtual ~IDovinaMetadata() = default;
    // Every property dirty, the prepared assets forgotten: the next update prepares and applies all.
    virtual void SetAllDirty() = 0;
};

} // namespace qv
