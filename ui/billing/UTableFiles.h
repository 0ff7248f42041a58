#pragma once
// The billing editors' access to their table files in the data folder, through the server's
// data-folder file operations. A table name (typed by the operator or taken from a profile that a
// client may have written) is a plain file name: one with a separator, "..", or a control
// character is refused here, before any path is built. Names are compared without regard to
// letter case, as on the file system the tables come from: an existing "cennik.prx" is the file
// of the table "Cennik".
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "billing/UBillingTables.h"
#include "ui/billing/UTableImages.h"

namespace orv {

// The name of the table's file in the data folder: an existing file whose name equals
// name + ext but for letter case, else name + ext. Empty when the name is refused.
std::string TableFileName(const std::string& name, const char* ext);

// -1 when refused or not opened, else the bytes read (at most capacity).
std::int64_t ReadTableFile(const std::string& name, const char* ext, void* buffer,
                           std::size_t capacity);
// -1 when refused or not written (the file then stays as it was).
std::int64_t WriteTableFile(const std::string& name, const char* ext, const void* data,
                            std::size_t size);
// Refused names delete nothing; a file that cannot be deleted is passed over.
void DeleteTableFile(const std::string& name, const char* ext);

// The editors' messages: one "OK" button, no time-out; errors under "Błąd" with the error icon,
// notes under "Informacja" with the information icon.
void ShowEditorError(const QString& text);
void ShowEditorInfo(const QString& text);

// The table name's field, emptied: typed for a new table, fixed (and shown so) for an edited one.
void PrepareTableName(QLineEdit* edit, bool fixed);
// "OK" of an editor: true when the dialog may close. A new table cannot be saved without its
// name: `ask` is shown and the field takes the focus. A table whose load failed has no name and a
// fixed field: there is nothing to save. A failed save shows the write error and stays.
bool SaveNamedTable(QLineEdit* edit, const char* ask,
                    const std::function<bool(const std::string&)>& save);

inline constexpr char kReadErrorText[] = "Błąd odczytu pliku : ";
inline constexpr char kFormatErrorText[] = "Niewłaściwy format pliku : ";
inline constexpr char kSortErrorText[] = "Za mało pamięci dla sortowania";

}  // namespace orv
