// speechfixtures <folder>: writes the speech test fixtures into <folder>.
//
//   wav/golden_22050_mono_10.wav     the 44-byte header of a 16-bit mono 22050 Hz file and ten
//                                    samples, byte by byte as the writer must produce them for
//                                    GoldenSamples() below
//   samplevoice/sample16.wav         1 s of a 220 Hz sine at amplitude 0.25, 16-bit PCM, 22050 Hz
//   samplevoice/samplefloat.wav      the same as 32-bit floats (format 3, with a fact chunk)
//   samplevoice/sample16.raw         what the voice must write for sample16.wav: value / 32767
//   samplevoice/samplefloat.raw      what the voice must write for samplefloat.wav
//   samplevoice/sample16.voicemeta   metas of two voices named "Sample" that share one
//   samplevoice/samplefloat.voicemeta   lip-sync file
//   samplevoice/lipsync.female.en.sample.lipsync   seven channels of 30 values (1 s at 30 fps)
//
// Written here byte by byte, independently of the application's WAV code, so the tests compare
// that code against something it did not make itself.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kFrequency = 220.0;
constexpr double kAmplitude = 0.25;

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}
void PutFloat(Bytes& b, float f) {
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

Bytes GoldenFile() {
    // The samples 0, 0.5, -0.5, 1, -1, 0.25, -0.25, 0.1, -0.1, 0.999 times 32767, cut toward zero.
    const std::int16_t samples[10] = {0, 16383, -16383, 32767, -32767, 8191, -8191, 3276, -3276, 32734};
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 20 + 36);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, 22050);
    Put32(b, 22050 * 1 * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutId(b, "data");
    Put32(b, 20);
    for (std::int16_t s : samples) Put16(b, static_cast<std::uint16_t>(s));
    return b;
}

std::vector<double> Sine() {
    std::vector<double> v(kRate);
    for (int i = 0; i < kRate; ++i) v[i] = kAmplitude * std::sin(2.0 * std::numbers::pi * kFrequency * i / kRate);
    return v;
}

// 16-bit PCM with a LIST chunk before the data, as recorders write it.
Bytes Wav16(const std::vector<std::int16_t>& samples) {
    Bytes list;
    PutId(list, "INFO");
    PutId(list, "ISFT");
    Put32(list, 6);
    for (char c : std::string("tool\0\0", 6)) list.push_back(static_cast<std::uint8_t>(c));
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(4 + 24 + 8 + list.size() + 8 + dataSize));
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, kRate);
    Put32(b, kRate * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutId(b, "LIST");
    Put32(b, static_cast<std::uint32_t>(list.size()));
    b.insert(b.end(), list.begin(), list.end());
    PutId(b, "data");
    Put32(b, dataSize);
    for (std::int16_t s : samples) Put16(b, static_cast<std::uint16_t>(s));
    return b;
}

// 32-bit float (format 3) with an 18-byte format chunk and a fact chunk.
Bytes WavFloat(const std::vector<float>& samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 4);
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 4 + 26 + 12 + 8 + dataSize);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 18);
    Put16(b, 3);
    Put16(b, 1);
    Put32(b, kRate);
    Put32(b, kRate * 4);
    Put16(b, 4);
    Put16(b, 32);
    Put16(b, 0);
    PutId(b, "fact");
    Put32(b, 4);
    Put32(b, static_cast<std::uint32_t>(samples.size()));
    PutId(b, "data");
    Put32(b, dataSize);
    for (float s : samples) PutFloat(b, s);
    return b;
}

Bytes Raw(const std::vector<float>& samples) {
    Bytes b;
    for (float s : samples) PutFloat(b, s);
    return b;
}

std::string Meta(const std::string& id, const std::string& voiceFile) {
    nlohmann::ordered_json meta = {{"id", id},         {"name", "Sample"},     {"gender", "female"},
                                   {"language", "en"}, {"engine", "sample"},   {"voice", voiceFile},
                                   {"checksum", 12345}, {"sampletext", "This is a sample."}};
    return meta.dump(2) + "\n";
}

std::string Lipsync() {
    const char* names[] = {"Mid_Head_Jnt_03", "Corner_In", "I", "Lip_LowerUp", "Lip_LowerDown", "Lip_UpperUp",
                           "Lip_UpperDown"};
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    int channel = 0;
    for (const char* name : names) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (int frame = 0; frame < 30; ++frame) {
            // Quarter steps, so every value is exact in binary and text.
            values.push_back(static_cast<double>((frame * (channel + 1)) % 40) * 0.25 - (channel == 0 ? 5.0 : 0.0));
        }
        doc[name] = values;
        ++channel;
    }
    return doc.dump() + "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: speechfixtures <folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "wav");
    std::filesystem::create_directories(root / "samplevoice");

    const std::vector<double> sine = Sine();
    std::vector<std::int16_t> pcm;
    std::vector<float> pcmAsFloat;
    std::vector<float> floats;
    for (double s : sine) {
        const auto v = static_cast<std::int16_t>(std::lround(s * 32767.0));
        pcm.push_back(v);
        pcmAsFloat.push_back(static_cast<float>(v) / 32767.0f);
        floats.push_back(static_cast<float>(s));
    }

    const std::filesystem::path voice = root / "samplevoice";
    bool ok = WriteFile(root / "wav" / "golden_22050_mono_10.wav", GoldenFile()) &&
              WriteFile(voice / "sample16.wav", Wav16(pcm)) && WriteFile(voice / "samplefloat.wav", WavFloat(floats)) &&
              WriteFile(voice / "sample16.raw", Raw(pcmAsFloat)) && WriteFile(voice / "samplefloat.raw", Raw(floats)) &&
              WriteText(voice / "sample16.voicemeta", Meta("sample_female_16", "sample16.wav")) &&
              WriteText(voice / "samplefloat.voicemeta", Meta("sample_female_float", "samplefloat.wav")) &&
              WriteText(voice / "lipsync.female.en.sample.lipsync", Lipsync());
    if (!ok) {
        std::cerr << "speechfixtures: writing into " << root << " failed\n";
        return 1;
    }
    return 0;
}
