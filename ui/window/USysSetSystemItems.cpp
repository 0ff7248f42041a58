// The system tree's items of the services, folders, registration options, advanced, billing,
// network, connected hardware and assistance groups: the editor a double click opens (the item
// table is USystemItems), and the dialogs of the recorder instances, the billing profiles, the
// network server, the accounts and the recording modules.
//
// The dialogs store their own data; afterwards the window only schedules the apply, which saves
// the settings files. A module's registration dialog is the exception: what it did is shown at
// once (the tree and the status panel), and unregistering clears the slot here.
#include <QScrollBar>

#include "ui/billing/URozConf.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UInter.h"
#include "ui/dialogs/UK6SetUp.h"
#include "ui/dialogs/UKDostep.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/window/USystemItems.h"
#include "ui/window/USystemSet.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

// How much of the value column a double click brings into view when the label is wider than
// the tree (more would scroll the labels out of sight), and the narrowest edit box.
constexpr int kValueInView = 120;
constexpr int kMinEditWidth = 60;
constexpr int kChannelsPerModule = 32;

int ItemsWidth(const QWidget* w, const QStringList& items) {
  int width = 0;
  for (const QString& s : items) width = std::max(width, w->fontMetrics().horizontalAdvance(s));
  return width + 40;
}

}  // namespace

QPoint TSysSet::SystemItemPlace(int index, int width) {
  if (index < 0 || index >= SystemTreeModel->NodeCount()) return {};
  const QModelIndex node = SystemTreeModel->IndexOf(index);
  TreeView2->scrollTo(node);
  // The editor covers the value: it starts where the item's label ends in the tree's font.
  const QString label = Qs(SystemTreeRows()[static_cast<std::size_t>(index)].label);
  const int labelWidth = TreeView2->fontMetrics().horizontalAdvance(label);
  QPoint at = EditorPlace(TreeView2, node, labelWidth);
  // Labels wider than the tree push the value out of view: scroll it in, as far as the editor
  // needs but never past the editor's own left edge.
  const int needed = width > 0 ? width : kValueInView;
  const int overflow = std::min(at.x() + needed - TreeView2->viewport()->width(), at.x());
  if (overflow > 0) {
    QScrollBar* bar = TreeView2->horizontalScrollBar();
    bar->setValue(bar->value() + overflow);
    at = EditorPlace(TreeView2, node, labelWidth);
  }
  return at;
}

bool TSysSet::OpenSystemItem(int index) {
  const SystemDialogItem dialog = SystemDialogAt(index);
  switch (dialog.dialog) {
    case SystemDialog::None: break;
    case SystemDialog::K5Setup:
      (void)Nested([&] { return ShowK5Setup(this, dialog.number); });
      SettingsChanged();
      return true;
    case SystemDialog::BillingConfig:
      if (Nested([&] { return ShowBillingConfig(this, dialog.number); })) {
        billingTablesChanged_ = true;
        StatusLine->setText(QString::fromUtf8(kBillingTablesNote));
      }
      SettingsChanged();
      return true;
    case SystemDialog::NetServer: {
      TInter d(this);
      (void)Nested([&] { return d.exec(); });
      SettingsChanged();
      return true;
    }
    case SystemDialog::Accounts: {
      TKDostep d(this);
      (void)Nested([&] { return d.exec(); });
      SettingsChanged();
      return true;
    }
    case SystemDialog::K6Module: {
      // The module dialog belongs to the application, not to this window.
      int result = 0;
      {
        TK6SetUp d(nullptr, dialog.number);
        result = Nested([&] { return d.exec(); });
      }
      if (result != TK6SetUp::kUnregister && result != TK6SetUp::kRegisteredUsb &&
          result != TK6SetUp::kRegisteredLan)
        return true;
      if (result == TK6SetUp::kUnregister) ClearK6ModuleSlot(dialog.number);
      RefreshSystemTree();
      // The channel tree shows the module's channel types too.
      const int first = kChannelsPerModule * (dialog.number - 1) + 1;
      for (int c = first; c < first + kChannelsPerModule; ++c) RefreshChannelTree(static_cast<std::uint16_t>(c));
      BuildStatusView(FirstChannel(), ViewMode());
      return true;
    }
  }

  const SystemEditorRow* row = SystemEditorAt(index);
  if (row == nullptr) return false;
  const QPoint at = SystemItemPlace(index);
  const TInplaceValue start = SystemEditorStart(*row, index);
  const QString name = QStringLiteral("Ust");
  QStringList items;
  for (const std::string& s : SystemChoiceTexts(row->choices)) items.push_back(Qs(s));
  switch (row->editor) {
    case InplaceKind::Edit: {
      const bool digits = row->value == SystemValueKind::Number;
      const int natural = TreeView2->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (row->maxLength + 2) + 8;
      const int room = TreeView2->viewport()->width() - at.x() - 2;
      const int width = std::max(kMinEditWidth, std::min(natural, room));
      ShowInplaceEdit(TreeView2, at.y(), at.x(), width, row->maxLength, index, Qs(start.text), name, digits,
                      row->maxValue, QString());
      break;
    }
    case InplaceKind::ComboBox: {
      const int width = ItemsWidth(TreeView2, items);
      ShowInplaceComboBox(TreeView2, at.y(), at.x(), width, index, start.index, static_cast<int>(items.size()),
                          items, name, QString());
      break;
    }
    case InplaceKind::CheckBox:
      ShowInplaceCheckBox(TreeView2, at.y(), at.x(), index, start.checked, name, QString());
      break;
    case InplaceKind::TrackBar:
      ShowInplaceTrackBar(TreeView2, at.y(), at.x(), index, start.position, name, row->maxValue, QString());
      break;
    case InplaceKind::CheckList:
    case InplaceKind::None: return false;
  }
  return true;
}

}  // namespace orv
