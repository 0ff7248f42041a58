#pragma once
// Spoken messages put together from recorded prompt files: a text spoken character by character
// (DTMF tones too, one tone file per digit), a whole number, an amount in złoty and grosze with the
// Polish word forms, or a list of named prompts. Each builder writes the channel's built file
// "Temp_NN.wav" in the prompts folder ("Katalog komunikatów"), an A-law image of the system's form
// (46-byte header, RIFF length = file length), which the caller then plays into the channel.
//
// A prompt is "<name><suffix>.wav" in the prompts folder, used only when it is a mono 8 kHz A-law
// WAV file (FindALawWavAudio); a missing, unreadable or other prompt is skipped without a word. A
// prompt name holding a path separator names no prompt. Names are matched without regard to letter
// case, as on the file system the prompt sets were made for.
//
// The builders return false only when the built file could not be created or written; the
// channel's previous built file then stays. They run on the caller's thread; two builds for one
// channel at the same time are not coordinated.
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// Prompts folder + "Temp_" + channel (at least 2 digits) + ".wav"; empty for a channel out of range.
std::string PromptBuildFileName(std::uint16_t channel);

// One prompt per character of the text (at most its first 255): character + suffix. The DTMF
// sender uses the suffix "dtmf".
[[nodiscard]] bool BuildCharPromptFile(const std::string& text, std::uint16_t channel,
                                       const std::string& suffix);
// The number 0 to 9,999 spoken with prompts named with the suffix ("1000", "900", "90", "9" ...);
// any other number speaks nothing.
[[nodiscard]] bool BuildNumberPromptFile(std::int32_t number, std::uint16_t channel,
                                         const std::string& suffix);
// The amount (value x 10,000) rounded to whole grosze, halves to even, and spoken as millions,
// thousands, złoty and grosze with their word forms ("PLN1" "PLN1Ma" ... "PLNGc"). A negative
// amount, or one of 1,000,000,000 złoty or more, speaks nothing.
[[nodiscard]] bool BuildAmountPromptFile(std::int64_t amount, std::uint16_t channel);
// The header alone: 46 bytes, no audio.
[[nodiscard]] bool CreateEmptyPromptFile(std::uint16_t channel);
// Appends the prompt file `name` (with its extension) of the prompts folder to the existing built
// file. False when the built file is missing or cannot be updated.
[[nodiscard]] bool AppendPromptFile(const std::string& name, std::uint16_t channel);
// The script's prompt list: the empty built file, then each named file (with its extension) in
// order, stopping at the first one that does not exist.
[[nodiscard]] bool BuildPromptListFile(const std::vector<std::string>& names, std::uint16_t channel);

// The prompt names of a number (without suffix) and of an amount, in speaking order: what the
// builders join.
std::vector<std::string> NumberPromptNames(std::int32_t number);
std::vector<std::string> AmountPromptNames(std::int64_t amount);

}  // namespace orv
