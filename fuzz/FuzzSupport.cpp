/*
 * Gives fuzz targets their start-up flags, a per-process scratch folder and a way to stop on a
 * broken invariant. Initialize swaps the caller's argument list for an extended one held in
 * statics, because libFuzzer reads it after the call returns. WriteScratch and ResetScratch both
 * go through Scratch, which makes the folder on first use.
 */
#include "fuzz/FuzzSupport.h"

#include "engine/Log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace qvfuzz {
namespace {

// Owns the text of the added flags for the rest of the run, as argv points into these strings. All
// are added before a pointer is taken: growing the vector moves the strings, and short ones carry
// their characters with them.
std::vector<std::string>& ExtraArguments() {
    static std::vector<std::string> extra;
    return extra;
}

bool Given(int argc, char** argv, const std::string& flag) {
    for (int i = 1; i < argc; ++i) {
        // A prefix test including the '=': "-timeout=5" counts as given, a bare "-timeout" does
        // not.
        if (std::string_view(argv[i]).rfind(flag + "=", 0) == 0) return true;
    }
    return false;
}

} // namespace

void Initialize(int* argc, char*** argv, const Limits& limits) {
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    auto add = [&](const std::string& flag, int value) {
        // Zero or less adds no flag, which leaves libFuzzer's default.
        if (value <= 0 || Given(*argc, *argv, flag)) return;
        ExtraArguments().push_back(flag + "=" + std::to_string(value));
    };
    add("-rss_limit_mb", limits.rssMb);
    add("-malloc_limit_mb", limits.mallocMb);
    add("-timeout", limits.timeoutSeconds);
    add("-max_len", limits.maxLen);
    if (!limits.leaksPerInput && !Given(*argc, *argv, "-detect_leaks")) ExtraArguments().push_back("-detect_leaks=0");
    // Flags must come before the corpus folders: libFuzzer reads every argument starting with '-'
    // wherever it stands, so appending is enough.
    for (auto& extra : ExtraArguments()) arguments.push_back(extra.data());
    // argv ends with a null pointer that argc does not count.
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();

    const char* verbose = std::getenv("QV_FUZZ_LOG");
    if (!verbose || std::string_view(verbose) != "1") {
        engine::Log::SetConsoleLevel(static_cast<engine::LogLevel>(static_cast<int>(engine::LogLevel::Error) + 1));
    }
}

const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = [] {
        // The process id keeps fuzzers running side by side out of each other's files.
        const auto path = std::filesystem::temp_directory_path() / ("qv_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Scratch(), ec);
        });
        return path;
    }();
    return folder;
}

const std::filesystem::path& ResetScratch() {
    const auto& folder = Scratch();
    std::error_code ec;
    // Deletes the entries but not the folder, so the path stays usable.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry.path(), ec);
    return folder;
}

std::filesystem::path WriteScratch(const std::string& name, std::span<const std::uint8_t> bytes) {
    const auto path = Scratch() / name;
    // The name may hold folders: "a/b.bin" makes a first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write the scratch file " + path.string());
    return path;
}

void Fail(std::string_view what) {
    // The length is passed because a string_view need not end in a null.
    std::fprintf(stderr, "\n==qvfuzz== invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

// Both views point into data and must not outlive it. "a%%b" split at "%%" gives "a" and "b".
std::pair<std::string_view, std::string_view> Split(std::span<const std::uint8_t> data, std::string_view separator) {
    const std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    const auto at = all.find(separator);
    if (at == std::string_view::npos) return {all, {}};
    return {all.substr(0, at), all.substr(at + separator.size())};
}

} // namespace qvfuzz
