#pragma once
// FFmpeg's own tools as the independent judge of the files the capture library writes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace native::mediaprobe {

namespace fs = std::filesystem;

// stdout of a command whose arguments are all test-made paths and fixed words.
inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

inline std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// ffprobe's answer for one stream: "key=value" lines.
inline std::string Probe(const fs::path& file, const std::string& stream, const std::string& entries) {
    return Shell("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" + entries +
               " -of default=noprint_wrappers=1 " + Quote(file));
}

inline std::string Field(const std::string& probe, const std::string& key) {
    std::istringstream lines(probe);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// The RGB24 pixels of one decoded frame (the first, or the one nearest the time).
inline std::vector<std::uint8_t> DecodeFrame(const fs::path& file, double seconds = 0.0) {
    const std::string out = Shell("ffmpeg -v error -ss " + std::to_string(seconds) + " -i " + Quote(file) +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    return {out.begin(), out.end()};
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace native::mediaprobe
