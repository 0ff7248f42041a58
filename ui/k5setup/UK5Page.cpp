#include "ui/k5setup/UK5Page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include "ui/k5setup/UK5Inst.h"

namespace orv {

QString K5ListText(const TK5List& list, int i) {
  if (list.items == nullptr || i < 0 || i > list.high) return {};
  return QString::fromUtf8(list.items[i]);
}

std::uint8_t TK5Page::Instance() const { return dlg_.Prof; }

int TK5Page::EditorColumn(std::uint8_t) const { return 0; }

const TK5Item* TK5Page::FindItem(std::uint8_t group, std::uint8_t field) const {
  const std::span<const TK5Item> items = Items();
  if (rowOf_.empty()) {
    rowOf_.assign(65536, -1);
    for (std::size_t i = 0; i < items.size(); ++i)
      rowOf_[(items[i].group << 8) | items[i].field] = static_cast<std::int16_t>(i);
  }
  const int row = rowOf_[(group << 8) | field];
  return row >= 0 ? &items[static_cast<std::size_t>(row)] : nullptr;
}

QString TK5Page::ItemNodeText(std::uint32_t tag) {
  const TK5NodeTag t = UnpackNodeTag(tag);
  const TK5Item* row = FindItem(t.a, t.c);
  if (row == nullptr) return {};
  QString text = QString::fromUtf8(row->label);
  if (row->text != nullptr) text += row->text(*this, t.b);
  return text;
}

void TK5Page::FillRange(int first, int last) {
  TK5TreeModel* nodes = dlg_.TreeNodes;
  for (int n = first; n <= last && n < nodes->Count(); ++n) {
    const std::uint32_t tag = nodes->Tag(n);
    // Group nodes (field 0) keep the text the skeleton gave them.
    if ((tag & 0xFF) == 0) continue;
    const QString text = ItemNodeText(tag);
    if (!text.isEmpty()) nodes->SetText(n, text);
  }
}

void TK5Page::Fill() {
  dlg_.TreeNodes->BeginTextUpdate();
  FillRange(0, dlg_.TreeNodes->Count() - 1);
  dlg_.TreeNodes->EndTextUpdate();
}

void TK5Page::Refresh(std::uint32_t) { Fill(); }

void TK5Page::Launch(int node) {
  dlg_.FreeEditors();
  TK5TreeModel* nodes = dlg_.TreeNodes;
  if (node < 0 || node >= nodes->Count()) return;
  const std::uint32_t tag = nodes->Tag(node);
  const TK5NodeTag t = UnpackNodeTag(tag);
  if (t.c == 0) return;
  const TK5Item* row = FindItem(t.a, t.c);
  if (row == nullptr || row->editor == TK5EditorKind::None) return;

  TK5TreeView* view = dlg_.TreeView1;
  const QRect r = view->visualRect(nodes->IndexOf(node));
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const int charWidth = QFontMetrics(view->font()).horizontalAdvance(QLatin1Char('0'));
  dlg_.PozY = r.top() - 2;
  dlg_.PozX = r.left() + margin + EditorColumn(t.a) * charWidth;
  const std::uint8_t kind = CommitKind();
  switch (row->editor) {
    case TK5EditorKind::Edit:
      dlg_.CreateTreeEdit(kind, dlg_.PozY, dlg_.PozX, row->width, row->maxLength, tag,
                          row->editText != nullptr ? row->editText(*this, t.b) : QString(),
                          row->filter == TK5KeyFilter::SignedNumber, row->filter == TK5KeyFilter::Hex,
                          row->filter == TK5KeyFilter::DigitsStar);
      break;
    case TK5EditorKind::Check:
      dlg_.CreateTreeCheckBox(kind, dlg_.PozY + 3, dlg_.PozX, tag,
                              row->value != nullptr && row->value(*this, t.b) != 0);
      break;
    case TK5EditorKind::Combo:
      dlg_.CreateTreeComboBox(kind, dlg_.PozY, dlg_.PozX, row->width, tag,
                              row->value != nullptr ? row->value(*this, t.b) : 0, row->list,
                              row->style, row->threshold,
                              row->fieldNo != nullptr ? row->fieldNo(*this, t.b) : kK5NoFieldNo);
      break;
    case TK5EditorKind::None: break;
  }
}

void TK5Page::Commit(const TK5EditValue& v) {
  const TK5NodeTag t = UnpackNodeTag(v.tag);
  const TK5Item* row = FindItem(t.a, t.c);
  if (row != nullptr && row->store != nullptr) row->store(*this, t.b, v);
}

std::unique_ptr<TK5Page> MakeK5Page(std::uint8_t number, TK5Inst& dlg) {
  switch (number) {
    case kK5PagePabx: return MakeK5PabxPage(dlg);
    case kK5PagePorts: return MakeK5PortsPage(dlg);
    case kK5PageCard: return MakeK5CardPage(dlg);
    case kK5PageExtensions: return MakeK5ExtensionsPage(dlg);
    case kK5PageModems: return MakeK5ModemsPage(dlg);
    case kK5PageIpModule: return MakeK5IpModulePage(dlg);
    default: return nullptr;
  }
}

}  // namespace orv
