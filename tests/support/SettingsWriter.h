#pragma once
// Test helpers shared by the settings record tests: an independent writer of the records (a Python
// script built from the published offset tables) and lists of fields with distinct values to
// write with it and read back through the accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace orv::settings_test {

inline std::string Hex(const unsigned char* p, std::size_t n) {
  std::string s;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  return s;
}

// One field as the independent writer names it ("ChannelType[256]"), the value it writes, and
// how our accessors read it back as text.
struct WrittenField {
  std::string name;
  std::string value;
  std::function<std::string()> read;
};

// Builds a list of fields with distinct values: numbers from a counter, texts with Polish letters
// (one byte each in Windows-1250), addresses as hex.
class FieldList {
 public:
  void Num(const std::string& name, std::uint64_t range, std::function<std::uint64_t()> get) {
    const std::uint64_t v = 1 + (++k_ * 2654435761u) % (range - 1);
    fields_.push_back({name, std::to_string(v), [get] { return std::to_string(get()); }});
  }
  // A short text fits a capacity of 6 as long as fewer than 100,000 fields are listed.
  void Text(const std::string& name, std::function<std::string()> get, bool shortText = false) {
    ++k_;
    std::string v = shortText ? "ż" + std::to_string(k_) : "t" + std::to_string(k_) + "żółw";
    fields_.push_back({name, v, std::move(get)});
  }
  // A date-time with a fraction, written and compared in full precision.
  void Date(const std::string& name, std::function<double()> get) {
    fields_.push_back({name, Full(45000.0 + ++k_ + 0.3125), [get] { return Full(get()); }});
  }
  void Bytes(const std::string& name, std::size_t width,
             std::function<std::uint8_t(std::uint8_t)> byte) {
    std::vector<unsigned char> v(width);
    for (std::size_t i = 0; i < width; ++i) v[i] = static_cast<unsigned char>(++k_ * 7 + i);
    fields_.push_back({name, Hex(v.data(), width), [byte, width] {
                         std::vector<unsigned char> got(width);
                         for (std::size_t i = 0; i < width; ++i)
                           got[i] = byte(static_cast<std::uint8_t>(i));
                         return Hex(got.data(), width);
                       }});
  }
  const std::vector<WrittenField>& fields() const { return fields_; }

 private:
  static std::string Full(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
  }
  std::uint64_t k_ = 0;
  std::vector<WrittenField> fields_;
};

inline std::string Idx(const char* name, int i) {
  return std::string(name) + "[" + std::to_string(i) + "]";
}

inline std::string WriterScript() {
  return test::SourceDir() + "core/testdata/write_settings_records.py";
}

// Writes a record with the independent writer; the fields' values as it should read back.
inline void WriteWithPython(const std::string& record, const std::string& path,
                            const std::vector<WrittenField>& fields) {
  std::vector<std::string> args{record, path};
  for (const auto& f : fields) args.push_back(f.name + "=" + f.value);
  std::string out;
  ASSERT_EQ(test::RunPythonFile(WriterScript(), args, &out), 0) << out;
}

}  // namespace orv::settings_test
