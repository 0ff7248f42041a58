// The pop-up menu of a plan's four table rows in the billing configuration dialog: "&Nowa"
// creates a table file in its editor, "&Edytuj" edits the plan's current table of that kind,
// "&Usuń" deletes the file and sets the plan's table to "( brak )".
#include <memory>

#include "billing/UBillingStore.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "ui/billing/URozClip.h"
#include "ui/billing/URozConf.h"
#include "ui/billing/URozEdyt.h"
#include "ui/billing/URozRozl.h"
#include "ui/billing/URozSwie.h"
#include "ui/billing/UTableFiles.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

const char* Extension(std::uint8_t option) {
  switch (option) {
    case 1: return ".PRX";
    case 2: return ".TRF";
    case 3: return ".SWX";
    default: return ".CLI";
  }
}

bool NoTable(const std::string& name) { return name.empty() || name == kNoTableName; }

}  // namespace

std::string TRozConf::TableName(std::uint8_t entry, std::uint8_t option) const {
  switch (option) {
    case 1: return GetProfilePrefixTable(Profil, entry);
    case 2: return GetProfileTariffTable(Profil, entry);
    case 3: return GetProfileHolidayTable(Profil, entry);
    case 4: return GetProfileClipTable(Profil, entry);
    default: return {};
  }
}

void TRozConf::SetTableName(std::uint8_t entry, std::uint8_t option, const std::string& name) {
  switch (option) {
    case 1: SetProfilePrefixTable(Profil, entry, name); break;
    case 2: SetProfileTariffTable(Profil, entry, name); break;
    case 3: SetProfileHolidayTable(Profil, entry, name); break;
    case 4: SetProfileClipTable(Profil, entry, name); break;
    default: break;
  }
}

void TRozConf::TreeView1MouseDown(Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  const int row = SelectedRow();
  if (row < 0) return;
  TakeRowPosition(row);
  const TConfNodeInfo* info = Model->Info(row);
  if (!info) return;
  PObszar = info->Obszar;
  PPozycja = info->Pozycja;
  POpcja = info->Opcja;
  if (PObszar != 0 || POpcja < 1 || POpcja > 4) return;
  Nowa1->setEnabled(true);
  const bool present = !NoTable(TableName(PPozycja, POpcja));
  Edytuj1->setEnabled(present);
  Usun1->setEnabled(present);
  const QRect frame = frameGeometry();
  PopupMenu1->popup(QPoint(frame.left() + PozX + 280,
                           frame.top() + (frame.height() - height()) + PozY));
}

void TRozConf::Nowa1Click() {
  switch (POpcja) {
    case 1: {
      auto ed = std::make_unique<TRozEdyt>(this);
      tableFilesChanged_ |= ed->NowaTablica() == QDialog::Accepted;
      break;
    }
    case 2: {
      auto ed = std::make_unique<TRozRozl>(this);
      tableFilesChanged_ |= ed->NowaTablica() == QDialog::Accepted;
      break;
    }
    case 3: {
      auto ed = std::make_unique<TRozSwie>(this);
      tableFilesChanged_ |= ed->NowaTablica() == QDialog::Accepted;
      break;
    }
    case 4: {
      auto ed = std::make_unique<TRozClip>(this);
      tableFilesChanged_ |= ed->NowaTablica() == QDialog::Accepted;
      break;
    }
    default: break;
  }
}

void TRozConf::Edytuj1Click() {
  const QString name = Qs(TableName(PPozycja, POpcja));
  switch (POpcja) {
    case 1: {
      auto ed = std::make_unique<TRozEdyt>(this);
      tableFilesChanged_ |= ed->EdycjaTablicy(name) == QDialog::Accepted;
      break;
    }
    case 2: {
      auto ed = std::make_unique<TRozRozl>(this);
      tableFilesChanged_ |= ed->EdycjaTablicy(name) == QDialog::Accepted;
      break;
    }
    case 3: {
      auto ed = std::make_unique<TRozSwie>(this);
      tableFilesChanged_ |= ed->EdycjaTablicy(name) == QDialog::Accepted;
      break;
    }
    case 4: {
      auto ed = std::make_unique<TRozClip>(this);
      tableFilesChanged_ |= ed->EdycjaTablicy(name) == QDialog::Accepted;
      break;
    }
    default: break;
  }
}

void TRozConf::Usun1Click() {
  if (POpcja < 1 || POpcja > 4) return;
  const std::string name = TableName(PPozycja, POpcja);
  // A name that is no plain file name (a client may have written it) names no file here.
  if (NoTable(name) || !IsPlainTableName(name)) return;
  const std::string file = name + Extension(POpcja);
  const QString question =
      QStringLiteral("Czy usunąć tablicę \"") + Qs(file) + QStringLiteral("\" ?");
  if (ShowTimedBox(question, QStringLiteral("Pytanie"), kMbYesNo | kMbIconQuestion, 0, kIdNo) != kIdYes)
    return;
  DeleteTableFile(name, Extension(POpcja));
  tableFilesChanged_ = true;
  SetTableName(PPozycja, POpcja, kNoTableName);
  ShowSettingValues();
}

}  // namespace orv
