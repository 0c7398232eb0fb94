#pragma once
// The device graded from its memory, graphics memory and processor, and the frame rate and
// resolution that suit it. The For functions grade given figures; the others read this machine.
#include "avatarclient/helpers/DovinaSystemGrade.h"

#include <string>

namespace qv {

class DovinaSystemInfo {
public:
    struct Device {
        int systemMemoryMB = 0;   // 0 or less: not reported
        int graphicsMemoryMB = 0; // 0 or less: not reported
        int processorFrequencyMHz = 0;
        int processorCount = 0;
    };

    static DovinaSystemGrade MemoryGradeFor(int systemMemoryMB);
    static DovinaSystemGrade GPUGradeFor(int graphicsMemoryMB);
    static DovinaSystemGrade ProcessorGradeFor(int frequencyMHz, int cores);
    static DovinaSystemGrade GradeFor(DovinaSystemGrade memory, DovinaSystemGrade gpu, DovinaSystemGrade processor);
    static int RecommendedFPSFor(DovinaSystemGrade grade);
    static int RecommendedResolutionFor(DovinaSystemGrade grade);
    static std::string DumpFor(const Device& device);

    // This machine: memory and processor from the system; graphics memory is not reported by the
    // renderer here.
    static const Device& ThisDevice();
    static DovinaSystemGrade MemoryGrade();
    static DovinaSystemGrade GPUGrade();
    static DovinaSystemGrade ProcessorGrade();
    static DovinaSystemGrade Grade();
    static int RecommendedFPS();
    static int RecommendedResolution();
    static std::string Dump();
};

} // namespace qv
