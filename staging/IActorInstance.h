#pragma once
// What the stage needs of an actor's live content instance. The content catalogue provides the
// implementation.
namespace qv {

class IActorInstance {
public:
    virtual ~IActorInstance() = default;
    virtual bool IsActive() const = 0;
    // Shows or hides the instance's node tree.
    virtual void SetActive(bool active) = 0;
    // 1 for own characters; an avatar-platform actor's height scalar.
    virtual float GetHeightValue() const = 0;
    // 0 for own characters; an avatar-platform actor's foot height.
    virtual float GetFeetHeight() const = 0;
};

} // namespace qv
