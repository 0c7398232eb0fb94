#pragma once
// What every fuzz target shares: the limits a run keeps unless the command line says otherwise, a
// scratch folder of its own, and a check that stops the run like a crash when an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvfuzz {

struct Limits {
    int rssMb = 2048;
    int mallocMb = 512;
    int timeoutSeconds = 10;
    int maxLen = 0;  // 0: libFuzzer's own choice from the corpus
    // Per-input leak checks; a target that keeps state across inputs would scan memory after every
    // one (leaks are still reported at exit, and growth meets the RSS limit).
    bool leaksPerInput = true;
};

// Called from LLVMFuzzerInitialize: adds -rss_limit_mb, -malloc_limit_mb, -timeout and -max_len
// (and -detect_leaks=0 without leaksPerInput) unless given, silences the engine's console log below errors (QV_FUZZ_LOG=1 keeps it all).
void Initialize(int* argc, char*** argv, const Limits& limits);

// A folder of this process under the temporary folder, made at the first call and emptied by Reset.
const std::filesystem::path& Scratch();
// Empties the scratch folder and returns it.
const std::filesystem::path& ResetScratch();
// Writes bytes to a file below the scratch folder and returns its path.
std::filesystem::path WriteScratch(const std::string& name, std::span<const std::uint8_t> bytes);

// Prints what broke and aborts: libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool condition, std::string_view what) {
    if (!condition) Fail(what);
}

// Splits the input at the first occurrence of separator: (before, after); after is empty when absent.
std::pair<std::string_view, std::string_view> Split(std::span<const std::uint8_t> data, std::string_view separator);

} // namespace qvfuzz
