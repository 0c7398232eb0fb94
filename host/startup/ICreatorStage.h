#pragma once
// What the character library needs of the creator's stage: its backdrop colour, and showing it
// while the library is listed (thumbnails are taken there). The creator's stage implements it.
namespace qv {

class ICreatorStage {
public:
    virtual ~ICreatorStage() = default;
    virtual void SetBackgroundColor(float r, float g, float b, float a) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // A listing that finds the stage shown leaves it so.
    virtual bool IsShown() const = 0;
};

} // namespace qv
