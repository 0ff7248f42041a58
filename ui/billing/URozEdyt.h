#pragma once
// The prefix table editor "Edytor tablicy prefiksów": one .PRX table in a grid of prefix,
// direction name, tariff (picked from the 64 tariff names), attribute (picked from the 16
// attribute names) and the minimum and maximum digits. Enter walks the row from field to field
// and at its end adds the next row; the two digit columns take up to two digits.
#include <QTimer>

#include "billing/UBillingTables.h"
#include "ui/billing/UTableGridForm.h"

namespace orv {

class TRozEdyt : public TTableGridForm {
  Q_OBJECT
 public:
  explicit TRozEdyt(QWidget* owner);

  static constexpr int kRowLimit = 4095;

  // ---- the Part's handlers
  void test1Click() { CopyClick(); }
  void Usun1Click() { DeleteClick(); }
  void Wytnij1Click() { CutClick(); }
  void Wklej1Click() { PasteClick(); }
  // A key with a character in the grid; true drops it.
  bool StringGrid1KeyPress(QChar key);
  void StringGrid1DblClick();
  void Timer1Timer();

  // "&Sortuj" and the first step of every save.
  bool SortPrefixes();
  bool SortRows() override { return SortPrefixes(); }

  // A row as the file stores it; false when a digit cell holds no number.
  bool RowToEntry(int row, TPrefiksRec& out) const;
  void EntryToRow(const TPrefiksRec& e, int row);

  QTimer* Timer1;

 protected:
  std::vector<std::uint8_t> Image(const std::string& tableName) override;
  bool Load(const std::uint8_t* data, std::size_t size) override;
  std::size_t Capacity() const override { return kPrefixFileSize; }
  bool AcceptsPaste(int col, std::string_view text) const override;
};

// A digit cell: empty or one or two decimal digits.
bool IsDigitCellText(std::string_view text);

}  // namespace orv
