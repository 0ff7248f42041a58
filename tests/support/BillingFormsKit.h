#pragma once
// What the tests of the billing editors share: a scratch data folder (the editors' files go
// there through the server's file operations) with the profiles block zeroed for the test and put
// back after it, the answer to a modal window the code under test opens, and the outside reader.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/UNetUsers.h"
#include "core/UTypy.h"
#include "tests/support/TestSupport.h"

namespace orv::billingforms {

class DataFolder {
 public:
  DataFolder() : saved_(GetDataFolder()), profiles_(kProfilesSize) {
    ReadProfiles(profiles_.data());
    const std::vector<char> zero(kProfilesSize, 0);
    WriteProfiles(zero.data());
    (void)LoadWorkFolderFrom(dir.path());
  }
  ~DataFolder() {
    WriteProfiles(profiles_.data());
    if (!saved_.empty()) (void)LoadWorkFolderFrom(saved_);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  std::string operator/(const std::string& name) const { return dir / name; }
  std::vector<unsigned char> Read(const std::string& name) const { return test::ReadFile(dir / name); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    test::WriteFile(dir / name, bytes.data(), bytes.size());
  }

  test::TempDir dir;

 private:
  test::KeepCurrentFolder keep_;
  std::string saved_;
  std::vector<char> profiles_;
};

// Runs fn with the modal window the code under test is about to open, once it is open (fn must
// close it). Queue several for nested windows: each runs when its window is the modal one.
inline void OnNextModal(std::function<void(QWidget*)> fn) {
  QTimer::singleShot(0, [fn] {
    QWidget* w = QApplication::activeModalWidget();
    fn(w);
  });
}

// The independent reader of the table formats (Python struct), its lines for one file.
inline std::string PythonRead(const std::string& kind, const std::string& path) {
  std::string out;
  const int rc = test::RunPythonFile(test::SourceDir() + "billing/testdata/billing_tables.py",
                                     {"read", kind, path}, &out);
  return rc == 0 ? out : "exit " + std::to_string(rc) + ": " + out;
}

}  // namespace orv::billingforms
