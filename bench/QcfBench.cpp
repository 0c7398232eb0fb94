// Reading a large generated container in each of the reader's modes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "contentfile/QCFFileFormat.h"
#include "tools/qcf/QcfWriter.h"

namespace {

using qv::QCFResourceType;

// Holds one generated container in two forms with the same content: shared bytes for
// BM_LoadFromMemory and a file for the two file benchmarks. The destructor removes the file
// through the error_code overload, so a failed removal is ignored and does not throw out of a
// destructor.
struct Container {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::filesystem::path path;
    ~Container() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

// 4000 records of 16 KiB in four blocks, a quarter of them streamed, and a node tree of 8000 records.
const Container& Large() {
    // Both statics are set up on the first call only, and c must come first because the lambda
    // fills it. Later calls just return c, whose file stays on disk until static destruction at
    // exit.
    static Container c;
    static const bool built = [] {
        qv::tools::QcfWriter w(qv::QCFfileType::Scene);
        const QCFResourceType kinds[] = {QCFResourceType::MESH, QCFResourceType::TEXTURE, QCFResourceType::AUDIO,
                                         QCFResourceType::SCRIPT};
        // Ids run on across the four kinds, 1 to 4000, so no two records share one. Object nodes
        // add 100000 (100001 to 104000), which keeps them clear of the record ids.
        std::uint32_t id = 1;
        qv::tools::QcfNodeRecord root{QCFResourceType::ROOT, 0, "", {}};
        for (QCFResourceType kind : kinds) {
            std::vector<qv::tools::QcfResourceRecord> records;
            for (int i = 0; i < 1000; ++i, ++id) {
                // The flag is 1 for i = 0, 4, 8 and so on, 250 of each 1000. The payload is filled
                // with the low byte of i, so record 256 has the same fill as record 0.
                records.push_back({id, std::uint8_t(i % 4 == 0), qv::MetaDataType::JSON,
                                   qv::tools::Bytes(64, '{'), qv::tools::Bytes(16384, std::uint8_t(i))});
                qv::tools::QcfNodeRecord object{QCFResourceType::OBJECT, id + 100000, "Object", {}};
                // Each record gets an object node with one child that refers back to it by kind
                // and id, hence two nodes per record.
                object.children.push_back({kind, id, "", {}});
                root.children.push_back(std::move(object));
            }
            w.AddResourceBlock(kind, std::move(records));
        }
        w.SetNodeTree(std::move(root));
        c.bytes = std::make_shared<const std::vector<std::uint8_t>>(w.Build());
        // The process id keeps benchmark processes running at the same time from sharing, or
        // removing, each other's file.
        c.path = std::filesystem::temp_directory_path() / ("qcfbench_" + std::to_string(::getpid()) + ".qcf");
        // The stream is closed when the lambda returns, so the data is flushed before a benchmark
        // opens the path.
        std::ofstream f(c.path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(c.bytes->data()), static_cast<std::streamsize>(c.bytes->size()));
        return true;
    }();
    (void)built;
    return c;
}

// Counts the whole container for every iteration, even in modes that ask for metadata only or
// stream resources. The rate therefore compares modes over the same container and is not the
// number of bytes each one really read.
void Report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Large().bytes->size()));
}

void BM_LoadFromMemory(benchmark::State& state) {
    Large();  // built once, outside the timing
    for (auto _ : state) {
        // A new reader per iteration, so its construction and destruction are timed with the load.
        auto format = qv::QCFFileFormat::FromMemory(Large().bytes, "bench");
        format.LoadFile(static_cast<QCFResourceType>(state.range(0)));
        benchmark::DoNotOptimize(format.GetDataBlocks().Size());
    }
    Report(state);
}
BENCHMARK(BM_LoadFromMemory)
    ->Arg(static_cast<std::int64_t>(QCFResourceType::ALL))
    ->Arg(static_cast<std::int64_t>(QCFResourceType::READMETADATA));

void BM_LoadFile(benchmark::State& state) {
    const bool memStream = state.range(0) != 0;
    Large();
    for (auto _ : state) {
        qv::QCFFileFormat format(Large().path, memStream);
        format.LoadFile(QCFResourceType::ALL);
        benchmark::DoNotOptimize(format.GetDataBlocks().Size());
    }
    Report(state);
}
BENCHMARK(BM_LoadFile)->Arg(0)->Arg(1);

// Differs from BM_LoadFile with argument 0 only in streamResources, so the gap between the two is
// the effect of that flag.
void BM_LoadFileStreamed(benchmark::State& state) {
    Large();  // built once, outside the timing
    for (auto _ : state) {
        qv::QCFFileFormat format(Large().path, false);
        format.LoadFile(QCFResourceType::ALL, /*streamResources=*/true);
        benchmark::DoNotOptimize(format.GetDataBlocks().Size());
    }
    Report(state);
}
BENCHMARK(BM_LoadFileStreamed);

} // namespace
