#pragma once
// The two pickers of the billing editors (attribute, tariff number) are one small modal list
// window over a fixed name table: the caller creates it, calls Edycja with the cell's text and a
// position, shows it modally and reads Rezultat. Closing it without a choice keeps the entry that
// Edycja preselected, so the cell gets back its own value (or entry 0 for a text that is no name).
#include <QDialog>
#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class TListPicker : public QDialog {
  Q_OBJECT
 public:
  std::uint8_t Rezultat() const { return result_; }
  void Edycja(const QString& Nazwa, int PozX, int PozY);

  void ListBox1DblClick();
  // Enter chooses as a double-click does; other keys move the selection.
  void ListBox1KeyPress(QChar key);

  QListWidget* ListBox1;

 protected:
  TListPicker(QWidget* owner, const char* objectName, const QString& caption, QSize client,
              std::vector<std::string> names);
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void FormCreate();
  std::vector<std::string> names_;
  std::uint8_t result_ = 0;
};

}  // namespace orv
