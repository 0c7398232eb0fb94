#pragma once
// The soxwrapper's final resampling step as a libsox effect over libsoxr: the same filter as
// libsox's own "rate" at its default quality (20-bit precision, linear phase, 95 % of the lower
// rate's band kept, no aliasing), run in single precision with SIMD, several times faster.
// Handles any number of interleaved channels in one flow; counts clipped samples as libsox's
// effects do. Equal input and output rates leave it out of the chain.
struct sox_effect_handler_t;

namespace native {

const sox_effect_handler_t* SoxrRateEffect();

} // namespace native
