#include "k6/UPromptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "k6/UWavForm.h"

namespace orv {
namespace {

constexpr std::size_t kMaxTextChars = 255;
// Prompt audio is copied in blocks of this size, whatever its length.
constexpr std::size_t kCopyBlockBytes = 65536;

constexpr std::int64_t kUnitsPerZloty = 10000;  // amounts are value x 10,000
constexpr std::int64_t kUnitsPerMillion = 1'000'000 * kUnitsPerZloty;
constexpr std::int64_t kUnitsPerThousand = 1'000 * kUnitsPerZloty;
constexpr std::int64_t kGroszePerBillionZloty = 100'000'000'000;

enum WordKind { kGrosze = 0, kZloty = 1, kThousands = 2, kMillions = 3 };
enum WordForm { kNoWord = -1, kFormA = 0, kFormB = 1, kFormC = 2 };

constexpr const char* kAmountWords[4][3] = {
    {"PLNGa", "PLNGb", "PLNGc"},
    {"PLNZa", "PLNZb", "PLNZc"},
    {"PLN1Ka", "PLN1Kb", "PLN1Kc"},
    {"PLN1Ma", "PLN1Mb", "PLN1Mc"},
};

std::string AmountWordForm(int kind, int form) { return kAmountWords[kind][form]; }

// One part of an amount, 0 to 999, with its word.
void SpeakAmount(std::int64_t n, int kind, std::vector<std::string>& out) {
  int word = kNoWord;
  if (n == 0) {
    if (kind == kGrosze) {
      out.push_back("PLN0");
      word = kFormC;
    } else if (kind == kZloty) {
      word = kFormC;
    }
  }
  while (n != 0) {
    if (n >= 100) {
      out.push_back("PLN" + std::to_string(n / 100 * 100));
      word = kFormC;
      n %= 100;
    } else if (n >= 20) {
      out.push_back("PLN" + std::to_string(n / 10 * 10));
      word = kFormC;
      n %= 10;
    } else if (n >= 5) {
      out.push_back("PLN" + std::to_string(n));
      word = kFormC;
      n = 0;
    } else if (n >= 2) {
      out.push_back("PLN" + std::to_string(n));
      word = kFormB;
      n = 0;
    } else {
      out.push_back("PLN1");
      if (word == kNoWord) word = kFormA;
      n = 0;
    }
  }
  if (word != kNoWord) out.push_back(AmountWordForm(kind, word));
}

// A prompt name is a plain file name of the prompts folder.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The path of a prompt as it exists (letter case aside); empty when the name is not plain.
std::string PromptPath(const std::string& folder, const std::string& name) {
  if (!PlainName(name)) return {};
  const std::string exact = folder + name;
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0) return exact;
  return ResolveNameNoCase(folder, name);
}

bool PromptExists(const std::string& folder, const std::string& name) {
  const std::string path = PromptPath(folder, name);
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The channel's built file while prompts are joined into it: the three header parts in memory,
// written again at offset 0 when the file is finished.
class BuiltFile {
 public:
  ~BuiltFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Creates the file anew with an empty A-law header. An old file is overwritten in place and cut
  // to the new length when finished: truncating it to nothing first would make the file system
  // flush it to disk on close, a few milliseconds for every prompt built.
  bool Create(std::uint16_t channel) {
    const std::string name = PromptBuildFileName(channel);
    if (name.empty()) return false;
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    formatBytes_ = WriteWavHeader(0, head_, format_, data_);
    end_ = HeaderBytes();
    return WriteHeader();
  }

  // Opens the existing file to append to it.
  bool OpenExisting(std::uint16_t channel) {
    const std::string name = PromptBuildFileName(channel);
    if (name.empty()) return false;
    fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (ReadFully(fd_, &head_, sizeof head_) != sizeof head_) return false;
    formatBytes_ = head_.FormatLength;
    if (formatBytes_ > sizeof format_) return false;
    format_ = TWavFormat{};
    if (ReadFully(fd_, &format_, formatBytes_) != formatBytes_) return false;
    if (ReadFully(fd_, &data_, sizeof data_) != sizeof data_) return false;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return false;
    end_ = static_cast<std::uint64_t>(end);
    return true;
  }

  // Appends the audio of the prompt at path, when it is a usable prompt.
  void AppendPrompt(const std::string& path) {
    if (path.empty() || failed_) return;
    const int prompt = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (prompt < 0) return;
    FileWavSource source(prompt);
    TWavAudio audio;
    if (FindALawWavAudio(source, audio)) {
      if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kCopyBlockBytes);
      std::uint64_t pos = audio.Offset;
      std::uint32_t left = audio.Length;
      while (left > 0 && !failed_) {
        const std::size_t want = left < kCopyBlockBytes ? left : kCopyBlockBytes;
        const std::size_t got = source.ReadAt(pos, buffer_.get(), want);
        if (got == 0) break;
        AppendAudio(buffer_.get(), got);
        pos += got;
        left -= static_cast<std::uint32_t>(got);
      }
    }
    ::close(prompt);
  }

  // Writes the header with its final lengths, cuts what an old file had beyond them and closes.
  bool Finish() {
    // Even after a failed write the header and the length describe what the file holds.
    const bool header = WriteHeader();
    const bool cut = ::ftruncate(fd_, static_cast<off_t>(end_)) == 0;
    const bool ok = !failed_ && header && cut;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return ok && closed;
  }

 private:
  std::uint64_t HeaderBytes() const { return sizeof head_ + formatBytes_ + sizeof data_; }

  bool WriteHeader() {
    std::uint8_t bytes[sizeof(TWavHead) + sizeof(TWavFormat) + sizeof(TWavChunkHead)];
    std::memcpy(bytes, &head_, sizeof head_);
    std::memcpy(bytes + sizeof head_, &format_, formatBytes_);
    std::memcpy(bytes + sizeof head_ + formatBytes_, &data_, sizeof data_);
    const std::size_t n = HeaderBytes();
    return ::pwrite(fd_, bytes, n, 0) == static_cast<ssize_t>(n);
  }

  void AppendAudio(const std::uint8_t* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(end_ + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // The lengths keep describing the file: the piece that did not fit is cut off again.
        failed_ = true;
        if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) return;
        return;
      }
      done += static_cast<std::size_t>(w);
    }
    end_ += n;
    AddWavAudioLength(head_, data_, static_cast<std::uint32_t>(n));
  }

  int fd_ = -1;
  TWavHead head_{};
  TWavFormat format_{};
  TWavChunkHead data_{};
  std::uint32_t formatBytes_ = 0;
  std::uint64_t end_ = 0;
  bool failed_ = false;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// The built file of the channel holding the prompts name + suffix + ".wav", in order.
bool BuildFromNames(const std::vector<std::string>& names, const std::string& suffix,
                    std::uint16_t channel) {
  BuiltFile file;
  if (!file.Create(channel)) return false;
  const std::string folder = GetPromptsDir();
  for (const std::string& name : names) file.AppendPrompt(PromptPath(folder, name + suffix + ".wav"));
  return file.Finish();
}

}  // namespace

std::string PromptBuildFileName(std::uint16_t channel) {
  if (!ValidChannel(channel)) return {};
  return GetPromptsDir() + "Temp_" + ZeroPad(channel, 2) + ".wav";
}

std::vector<std::string> NumberPromptNames(std::int32_t number) {
  std::vector<std::string> out;
  if (number < 0 || number >= 10000) return out;
  std::int32_t n = number;
  do {
    if (n >= 1000) {
      out.push_back(std::to_string(n / 1000 * 1000));
      n %= 1000;
    } else if (n >= 100) {
      out.push_back(std::to_string(n / 100 * 100));
      n %= 100;
    } else if (n >= 20) {
      out.push_back(std::to_string(n / 10 * 10));
      n %= 10;
    } else {
      out.push_back(std::to_string(n));
      n = 0;
    }
  } while (n != 0);
  return out;
}

std::vector<std::string> AmountPromptNames(std::int64_t amount) {
  std::vector<std::string> out;
  if (amount < 0) return out;
  // Whole grosze first, halves to even, so a fraction that rounds up carries into the złoty.
  std::int64_t grosze = amount / 100;
  const std::int64_t rest = amount % 100;
  if (rest > 50 || (rest == 50 && grosze % 2 != 0)) ++grosze;
  if (grosze >= kGroszePerBillionZloty) return out;
  std::int64_t a = grosze * 100;
  if (a > 999'999 * kUnitsPerZloty) {
    const std::int64_t millions = a / kUnitsPerMillion;
    a -= millions * kUnitsPerMillion;
    SpeakAmount(millions, kMillions, out);
  }
  if (a > 999 * kUnitsPerZloty) {
    const std::int64_t thousands = a / kUnitsPerThousand;
    a -= thousands * kUnitsPerThousand;
    SpeakAmount(thousands, kThousands, out);
  }
  const std::int64_t zloty = a / kUnitsPerZloty;
  if (zloty != 0) {
    SpeakAmount(zloty, kZloty, out);
  } else {
    out.push_back("PLN0");
    out.push_back(AmountWordForm(kZloty, kFormC));
  }
  SpeakAmount(a % kUnitsPerZloty / 100, kGrosze, out);
  return out;
}

bool BuildCharPromptFile(const std::string& text, std::uint16_t channel, const std::string& suffix) {
  std::string ansi = ToAnsi(text);
  if (ansi.size() > kMaxTextChars) ansi.resize(kMaxTextChars);
  std::vector<std::string> names;
  names.reserve(ansi.size());
  for (char c : ansi) names.push_back(FromAnsi(std::string_view(&c, 1)));
  return BuildFromNames(names, suffix, channel);
}

bool BuildNumberPromptFile(std::int32_t number, std::uint16_t channel, const std::string& suffix) {
  return BuildFromNames(NumberPromptNames(number), suffix, channel);
}

bool BuildAmountPromptFile(std::int64_t amount, std::uint16_t channel) {
  return BuildFromNames(AmountPromptNames(amount), "", channel);
}

bool CreateEmptyPromptFile(std::uint16_t channel) { return BuildFromNames({}, "", channel); }

bool AppendPromptFile(const std::string& name, std::uint16_t channel) {
  BuiltFile file;
  if (!file.OpenExisting(channel)) return false;
  file.AppendPrompt(PromptPath(GetPromptsDir(), name));
  return file.Finish();
}

bool BuildPromptListFile(const std::vector<std::string>& names, std::uint16_t channel) {
  if (!CreateEmptyPromptFile(channel)) return false;
  const std::string folder = GetPromptsDir();
  for (const std::string& name : names) {
    if (!PromptExists(folder, name)) break;
    if (!AppendPromptFile(name, channel)) return false;
  }
  return true;
}

}  // namespace orv
