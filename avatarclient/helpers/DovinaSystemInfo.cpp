/*
 * Grades a device by comparing its figures with fixed thresholds and averaging the three grades
 * into one, from which a frame rate and a resolution follow. The For functions depend on their
 * arguments alone. The functions without arguments pass them the figures of ThisDevice, which are
 * read once and then kept for the life of the process.
 */
#include "avatarclient/helpers/DovinaSystemInfo.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace qv {

namespace {

// Thresholds must be positive and descending, since the first one reached decides. With 4096,
// 2048, 1024 and 512, a value of 3000 gives A and 300 gives F. Zero or less means not reported and
// gets the middle grade B instead of F, so a missing figure doesn't drag the device down.
DovinaSystemGrade FromThresholds(long long value, long long s, long long a, long long b, long long c) {
    if (value >= s) return DovinaSystemGrade::S;
    if (value >= a) return DovinaSystemGrade::A;
    if (value >= b) return DovinaSystemGrade::B;
    if (value >= c) return DovinaSystemGrade::C;
    if (value <= 0) return DovinaSystemGrade::B;
    return DovinaSystemGrade::F;
}

// Uses the first "cpu MHz" line only. A missing file, no such line or an unreadable number all end
// in 0, which ProcessorGradeFor takes as unknown.
int ReadFrequencyMHz() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (!line.starts_with("cpu MHz")) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) break;
        try {
            // The fraction is cut off: "2400.7" gives 2400. std::stod throws on text that isn't a
            // number, hence the catch.
            return static_cast<int>(std::stod(line.substr(colon + 1)));
        } catch (const std::exception&) {
            break;
        }
    }
    return 0;
}

} // namespace

DovinaSystemGrade DovinaSystemInfo::MemoryGradeFor(int mb) { return FromThresholds(mb, 4096, 2048, 1024, 512); }
DovinaSystemGrade DovinaSystemInfo::GPUGradeFor(int mb) { return FromThresholds(mb, 2048, 1024, 768, 512); }

DovinaSystemGrade DovinaSystemInfo::ProcessorGradeFor(int frequencyMHz, int cores) {
    // An unknown frequency counts as 1024 MHz, so the core count alone decides: one core gives B,
    // two give A, four give S. The product is taken in long long so that it can't overflow an int.
    // Zero cores make it 0, which is graded B.
    const long long frequency = frequencyMHz == 0 ? 1024 : frequencyMHz;
    return FromThresholds(frequency * cores, 4096, 2048, 1024, 512);
}

DovinaSystemGrade DovinaSystemInfo::GradeFor(DovinaSystemGrade memory, DovinaSystemGrade gpu, DovinaSystemGrade processor) {
    const int sum = static_cast<int>(memory) + static_cast<int>(gpu) + static_cast<int>(processor);
    // Integer division rounds down: S, B and S are 5 + 3 + 5 = 13, and 13 / 3 gives 4, which is A.
    // An Unknown grade counts as 0 in the sum.
    return static_cast<DovinaSystemGrade>(std::clamp(sum / 3, 0, 5));
}

int DovinaSystemInfo::RecommendedFPSFor(DovinaSystemGrade grade) {
    switch (grade) {
    case DovinaSystemGrade::F: return 10;
    case DovinaSystemGrade::C: return 20;
    case DovinaSystemGrade::B: return 30;
    case DovinaSystemGrade::A:
    case DovinaSystemGrade::S: return 60;
    // Unknown gets the same rate as B, though RecommendedResolutionFor puts it with the low grades
    // at 375.
    default: return 30;
    }
}

int DovinaSystemInfo::RecommendedResolutionFor(DovinaSystemGrade grade) {
    return grade == DovinaSystemGrade::B || grade == DovinaSystemGrade::A || grade == DovinaSystemGrade::S ? 750 : 375;
}

// Prints the raw figures beside the grades, so an unknown frequency shows as 0 even though it was
// graded as 1024.
std::string DovinaSystemInfo::DumpFor(const Device& d) {
    return "[System Grades]\nMemory Grade : " + std::string(DovinaSystemGradeName(MemoryGradeFor(d.systemMemoryMB))) + "(" +
           std::to_string(d.systemMemoryMB) + ")\nGPU Grade : " + std::string(DovinaSystemGradeName(GPUGradeFor(d.graphicsMemoryMB))) +
           "(" + std::to_string(d.graphicsMemoryMB) + ")\nProcessor Grade : " +
           std::string(DovinaSystemGradeName(ProcessorGradeFor(d.processorFrequencyMHz, d.processorCount))) + "(" +
           std::to_string(d.processorFrequencyMHz) + " * " + std::to_string(d.processorCount) + ")";
}

const DovinaSystemInfo::Device& DovinaSystemInfo::ThisDevice() {
    static const Device device = [] {
        Device out;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        // sysconf answers -1 on failure, which leaves the memory at 0, not reported. Widening
        // before the multiplication keeps the byte count from overflowing where long has 32 bits.
        if (pages > 0 && pageSize > 0) out.systemMemoryMB = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
        out.processorFrequencyMHz = ReadFrequencyMHz();
        // hardware_concurrency may answer 0 when the count can't be found.
        out.processorCount = static_cast<int>(std::thread::hardware_concurrency());
        return out;
    }();
    return device;
}

DovinaSystemGrade DovinaSystemInfo::MemoryGrade() { return MemoryGradeFor(ThisDevice().systemMemoryMB); }
// ThisDevice leaves the graphics memory at 0, so this is B.
DovinaSystemGrade DovinaSystemInfo::GPUGrade() { return GPUGradeFor(ThisDevice().graphicsMemoryMB); }
DovinaSystemGrade DovinaSystemInfo::ProcessorGrade() {
    return ProcessorGradeFor(ThisDevice().processorFrequencyMHz, ThisDevice().processorCount);
}
DovinaSystemGrade DovinaSystemInfo::Grade() { return GradeFor(MemoryGrade(), GPUGrade(), ProcessorGrade()); }
int DovinaSystemInfo::RecommendedFPS() { return RecommendedFPSFor(Grade()); }
int DovinaSystemInfo::RecommendedResolution() { return RecommendedResolutionFor(Grade()); }
std::string DovinaSystemInfo::Dump() { return DumpFor(ThisDevice()); }

} // namespace qv
