/*
 * Turns a table name and an extension into one file name of the data folder, and reads, writes or
 * deletes that file through the settings-file calls. TableFileName is the common gate: it gives an
 * empty string for a refused name, and the three file functions stop there before they touch a
 * file. SaveNamedTable ties an editor's name field to its save callback and decides whether the
 * dialog may close.
 */
#include "ui/billing/UTableFiles.h"

#include <strings.h>

#include <QPalette>

#include <vector>

#include "billing/UBillingStore.h"
#include "core/UMessage.h"
#include "server/UChannelOperations.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"

namespace orv {

std::string TableFileName(const std::string& name, const char* ext) {
  if (!IsPlainTableName(name)) return {};
  const std::string wanted = name + ext;
  if (!PlainFileName(wanted)) return {};
  // The mask holds no wildcard the name could bring in: "*" and "?" in a name match only
  // themselves, since the found names are compared with it in full.
  std::vector<std::string> found;
  ListSettingsFiles(found, wanted);
  for (const std::string& f : found)
    if (f.size() == wanted.size() && ::strcasecmp(f.c_str(), wanted.c_str()) == 0) return f;
  // No file of that name in any letter case: a write then creates one as typed. A match above
  // keeps the existing spelling, so a save does not leave two files that differ only in case.
  return wanted;
}

std::int64_t ReadTableFile(const std::string& name, const char* ext, void* buffer,
                           std::size_t capacity) {
  const std::string file = TableFileName(name, ext);
  if (file.empty()) return -1;
  return ReadSettingsFile(file, buffer, capacity);
}

std::int64_t WriteTableFile(const std::string& name, const char* ext, const void* data,
                            std::size_t size) {
  const std::string file = TableFileName(name, ext);
  if (file.empty()) return -1;
  return WriteSettingsFile(file, data, size);
}

void DeleteTableFile(const std::string& name, const char* ext) {
  const std::string file = TableFileName(name, ext);
  if (!file.empty()) DeleteSettingsFile(file);
}

void ShowEditorError(const QString& text) {
  (void)ShowTimedBox(text, QString::fromUtf8("Błąd"), kMbOk | kMbIconError, 0, kIdOk);
}

void ShowEditorInfo(const QString& text) {
  (void)ShowTimedBox(text, QStringLiteral("Informacja"), kMbOk | kMbIconInformation, 0, kIdOk);
}

void PrepareTableName(QLineEdit* edit, bool fixed) {
  edit->clear();
  edit->setEnabled(!fixed);
  // An unset palette gives the field its inherited colours back, which undoes an earlier fixed
  // state.
  QPalette p;
  if (fixed) {
    p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Button));
  }
  edit->setPalette(p);
}

bool SaveNamedTable(QLineEdit* edit, const char* ask,
                    const std::function<bool(const std::string&)>& save) {
  const std::string name = Ss(edit->text());
  if (name.empty()) {
    // The enabled state set by PrepareTableName tells the two empty-name cases apart.
    if (!edit->isEnabled()) return true;
    ShowEditorInfo(QString::fromUtf8(ask));
    edit->setFocus();
    return false;
  }
  if (!save(name)) {
    ShowWriteError();
    return false;
  }
  return true;
}

}  // namespace orv
