#pragma once
// One in- or out-transition of an instruction: set up on entering its span, updated with the
// normalised time t (0..1) inside it, reset when the span is left.
namespace qv {

class TransitionBase {
public:
    explicit TransitionBase(bool isTransitionIn) : IsTransitionIn(isTransitionIn) {}
    virtual ~TransitionBase() = default;

    // t is clamped to 0..1; refused (logged) before Setup.
    virtual void Update(float normalizedTime);
    virtual void Setup();
    virtual void Reset();

    bool IsSetup() const { return isSetup; }
    const bool IsTransitionIn;

protected:
    virtual void InternalUpdate(float normalizedTime) = 0;
    virtual void InternalSetup() = 0;
    virtual void InternalReset() = 0;

private:
    bool isSetup = false;
};

} // namespace qv
