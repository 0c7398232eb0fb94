// Reading a manuscript's header for the library listing against parsing the whole document: the
// header reading stops before the instructions, so a long film lists as fast as a short one.
#include "manuscript/ManuscriptManager.h"

#include "engine/Guid.h"
#include "engine/Json.h"
#include "host/files/NormalFileHandle.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Writes a document with the given number of dialogue entries and returns its path; the caller
// removes the file. Both benchmarks call it before their loop, so writing is not timed.
fs::path WriteDocument(int instructions) {
    engine::Json document = {{"id", "bench"}, {"name", "Bench"}, {"dateCreated", "01/01/2025 00:00:00"}, {"thumbnail", ""},
                             {"lengthSeconds", "1000"}, {"aspectRatio", "1"}, {"featureConfig", {{"subtitles", 1}}},
                             {"voicerecordings", engine::Json::array()}};
    engine::Json list = engine::Json::array();
    for (int i = 0; i < instructions; ++i) {
        list.push_back({{"type", "dialogue"},
                        {"parameters", {{"text", "A line of dialogue that someone says here."}, {"GUID", engine::Guid::NewGuid().ToString('D')}}}});
    }
    document["contents"] = {{"selectedIndex", 0}, {"instructions", list}};
    // The count is part of the name, so the sizes do not share a file. The two benchmarks do share
    // one per size, and each writes it anew.
    const fs::path path = fs::temp_directory_path() / ("header-bench-" + std::to_string(instructions) + ".quordoc");
    std::ofstream(path) << document.dump(2);
    return path;
}

void BM_ReadHeader(benchmark::State& state) {
    const fs::path path = WriteDocument(static_cast<int>(state.range(0)));
    auto file = std::make_shared<qv::NormalFileHandle>(path);
    for (auto _ : state) {
        // Made anew in each iteration, so recordings from one reading do not pile up in the next.
        std::vector<std::string> recordings;
        benchmark::DoNotOptimize(qv::ManuscriptManager::ReadManuscriptHeaderFromFile(file, recordings));
    }
    fs::remove(path);
}
BENCHMARK(BM_ReadHeader)->Arg(10)->Arg(1000);

// The baseline: the text is fetched inside the loop, so the figure includes obtaining it as well
// as parsing all of it.
void BM_ParseWholeDocument(benchmark::State& state) {
    const fs::path path = WriteDocument(static_cast<int>(state.range(0)));
    auto file = std::make_shared<qv::NormalFileHandle>(path);
    for (auto _ : state) benchmark::DoNotOptimize(engine::Json::parse(*file->GetText()));
    fs::remove(path);
}
BENCHMARK(BM_ParseWholeDocument)->Arg(10)->Arg(1000);

} // namespace
