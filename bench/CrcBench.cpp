/*
 * Measures checksum throughput over the same generated bytes in two ways, from a string in memory
 * and from a stream.
 */
#include "host/helpers/CRC32.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

std::string Data(size_t size) {
    std::string data(size, '\0');
    // 131 is odd, so the bytes pass through all 256 values before repeating: 7, 138, 13 and so on.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return data;
}

void BM_CalculateCRC32(benchmark::State& state) {
    std::string data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::CRC32::CalculateCRC32(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalculateCRC32)->Arg(64)->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20);

void BM_CalculateStreamedCRC32(benchmark::State& state) {
    std::string data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Reading uses the stream up, so each run needs a new one; its construction is part of the
        // time.
        std::istringstream in(data);
        benchmark::DoNotOptimize(qv::CRC32::CalculateStreamedCRC32(in));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalculateStreamedCRC32)->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20);

} // namespace
