#pragma once
// The kinds, sample formats and synthesis outcomes shared by every voice.
namespace qv {

enum class TTSEngineType { Tessaro = 1, Calyra = 2, NativeTTS = 3, CloudTTS = 4, Sample = 5 };

// 0 is also passed around: a recorded line, read as 16-bit.
enum class TTSSampleFormat { PCM32 = 1, PCM16 = 2 };

enum class TTSGenerateStatus { Success = 1, Error = 2 };

} // namespace qv
