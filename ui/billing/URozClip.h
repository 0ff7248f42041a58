#pragma once
// The CLIP table editor "Edytor tablicy CLIP": one .CLI table in a grid of caller-number
// prefixes, names and attributes (picked from the 16 attribute names).
#include "billing/UBillingTables.h"
#include "ui/billing/UTableGridForm.h"

namespace orv {

class TRozClip : public TTableGridForm {
  Q_OBJECT
 public:
  explicit TRozClip(QWidget* owner);

  static constexpr int kRowLimit = 2047;

  // ---- the Part's handlers
  void Kopiuj1Click() { CopyClick(); }
  void BitBtn4Click() { DeleteClick(); }
  void Wytnij1Click() { CutClick(); }
  void Wklej1Click() { PasteClick(); }
  bool StringGrid1KeyPress(QChar key);
  void StringGrid1DblClick();

  bool SortClipEntries();
  bool SortRows() override { return SortClipEntries(); }
  // -1 when a's number is the greater, 1 when the smaller, 0 when equal.
  static int CompareClipEntries(const TClipRec& a, const TClipRec& b);

  void RowToEntry(int row, TClipRec& out) const;
  void EntryToRow(const TClipRec& e, int row);

 protected:
  std::vector<std::uint8_t> Image(const std::string& tableName) override;
  bool Load(const std::uint8_t* data, std::size_t size) override;
  std::size_t Capacity() const override { return kClipFileSize; }
};

}  // namespace orv
