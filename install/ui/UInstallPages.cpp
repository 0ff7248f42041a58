#include "install/ui/UInstallPages.h"

#include <QEvent>
#include <QFileDialog>
#include <QFont>

#include "install/UInstallErrors.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

constexpr int kPageWidth = 482;
constexpr int kPageHeight = 210;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 16) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(x, y, w, h);
  return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(x, y, w, 21);
  return e;
}

QString WithoutTrailingSlash(QString s) {
  while (s.size() > 1 && s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

}  // namespace

QString PickFolderWithDialog(QWidget* owner, const QString& caption) {
  return QFileDialog::getExistingDirectory(owner, caption, QString(), QFileDialog::ShowDirsOnly);
}

TInstallPage::TInstallPage(QWidget* parent, const char* name, const QString& caption) : QFrame(parent) {
  setObjectName(QString::fromLatin1(name));
  setFixedSize(kPageWidth, kPageHeight);
  setAutoFillBackground(true);
  GroupBox1 = new QGroupBox(caption, this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(0, 0, kPageWidth, kPageHeight);
}

void TInstallPage::AddFolderPicker(QLineEdit* field, const QString& caption) {
  pickers_.emplace_back(field, caption);
  field->installEventFilter(this);
}

bool TInstallPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (const auto& [field, caption] : pickers_) {
      if (field != watched) continue;
      const QString chosen = FolderPicker ? FolderPicker(this, caption) : QString();
      if (!chosen.isEmpty()) field->setText(WithoutTrailingSlash(chosen));
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

TfrInstallType::TfrInstallType(QWidget* parent)
    : TInstallPage(parent, "TfrInstallType", QStringLiteral(" Rodzaj i katalogi instalacji oprogramowania : ")) {
  QWidget* g = GroupBox1;
  Label1 = MakeLabel(g, "Label1", QStringLiteral("Proszę wybrać typ i rodzaj instalacji ( do jakiego sprzętu ) ?"), 12, 20, 458);
  ComboBox1 = new QComboBox(g);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(12, 38, 458, 22);
  Label2 = MakeLabel(g, "Label2", QStringLiteral("Do jakiego katalogu zainstalować program ?"), 12, 66, 458);
  DirProg = MakeEdit(g, "DirProg", 12, 84, 458);
  Label3 = MakeLabel(g, "Label3", QStringLiteral("Gdzie utworzyć skróty do programu ?"), 12, 111, 458);
  DirLink = MakeEdit(g, "DirLink", 12, 129, 458);
  Label4 = MakeLabel(g, "Label4", QStringLiteral("W jakim katalogu program ma przechowywać dane programu ?"), 12, 156, 458);
  DirData = MakeEdit(g, "DirData", 12, 174, 458);
  AddFolderPicker(DirProg, QStringLiteral("Wskaż katalog programu"));
  AddFolderPicker(DirLink, QStringLiteral("Wskaż folder programu"));
  AddFolderPicker(DirData, QStringLiteral("Wskaż katalog danych"));
}

void TfrInstallType::Show(const std::string& root) {
  ComboBox1->clear();
  for (int k = 0; k < kInstallKindCount; ++k) ComboBox1->addItem(Qs(InstallKindText(k)));
  ComboBox1->setCurrentIndex(0);
  const TDefaultFolders d = DefaultFolders(root);
  DirProg->setText(Qs(d.DirProg));
  DirLink->setText(Qs(d.DirLink));
  DirData->setText(Qs(d.DirData));
}

TfrDirSelect::TfrDirSelect(QWidget* parent, std::shared_ptr<const TDriveInfo> drives)
    : TInstallPage(parent, "TfrDirSelect",
                   QStringLiteral(" Wybór miejsca składowania nagrań oraz katalogi robocze : ")),
      drives_(std::move(drives)) {
  QWidget* g = GroupBox1;
  struct Row {
    QLineEdit** field;
    const char* name;
    const char* labelName;
    const char* label;
    const char* caption;
  };
  const Row rows[] = {
      {&DirBuf, "DirBuf", "LabelBuf", "Katalog bufora nagrań :", "Wskaż katalog bufora nagrań"},
      {&DirPly, "DirPly", "LabelPly", "Katalog bufora odtwarzania :", "Wskaż katalog bufora odtwarzania"},
      {&DirArc, "DirArc", "LabelArc", "Katalog archiwizacji :", "Wskaż katalog archiwizacji"},
      {&DirPrg, "DirPrg", "LabelPrg", "Katalog skryptów IVR-a :", "Wskaż katalog skryptów IVR-a"},
      {&DirCom, "DirCom", "LabelCom", "Katalog komunikatów IVR-a :", "Wskaż katalog komunikatów IVR-a"},
      {&DirRec, "DirRec", "LabelRec", "Katalog nagrań :", "Wskaż katalog nagrań"},
  };
  int y = 20;
  for (const Row& r : rows) {
    QLabel* l = MakeLabel(g, r.labelName, QString::fromUtf8(r.label), 10, y + 3, 162);
    *r.field = MakeEdit(g, r.name, 174, y, 162);
    AddFolderPicker(*r.field, QString::fromUtf8(r.caption));
    if (r.field == &DirRec) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
      l->setStyleSheet(QStringLiteral("color: red;"));
    }
    y += 25;
  }
  Info = MakeLabel(g, "Info",
                   QStringLiteral("Ważna informacja !\r\nDobrym rozwiązaniem\r\njest składowanie\r\nnagrań na "
                                  "osobnej\r\npartycji. Najlepiej\r\nprzeznaczonej tylko\r\ndo tego celu.")
                       .replace(QLatin1String("\r\n"), QLatin1String("\n")),
                   340, 20, 140, 120);
  Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont bold = Info->font();
  bold.setBold(true);
  Info->setFont(bold);
  Info->setStyleSheet(QStringLiteral("color: red;"));
  Info->hide();
  Label7 = MakeLabel(g, "Label7", QStringLiteral("Pojemność bez kompresji :"), 10, 171, 162);
  Label9 = MakeLabel(g, "Label9", QStringLiteral("??"), 174, 171, 120);
  Label8 = MakeLabel(g, "Label8", QStringLiteral("Pojemność z kompresją :"), 10, 189, 162);
  Label10 = MakeLabel(g, "Label10", QStringLiteral("??"), 174, 189, 120);
  Label9->setFont(bold);
  Label10->setFont(bold);
  connect(DirRec, &QLineEdit::textChanged, this, [this] { UpdateCapacity(); });
}

void TfrDirSelect::Show(const QString& programFolder, const std::optional<TInstallFolders>& current) {
  const std::string drive = drives_->DriveOf(Ss(programFolder));
  DirBuf->setText(Qs(DefaultRecordingFolder(drive, "K6_BUF")));
  DirPly->setText(Qs(DefaultRecordingFolder(drive, "K6_PLY")));
  DirArc->setText(Qs(DefaultRecordingFolder(drive, "K6_CDA")));
  DirPrg->setText(Qs(DefaultRecordingFolder(drive, "K6_PRG")));
  DirCom->setText(Qs(DefaultRecordingFolder(drive, "K6_COM")));
  SetRecordDrive();
  if (current) {
    const std::pair<QLineEdit*, std::string> kept[] = {
        {DirBuf, current->DirBuf}, {DirPly, current->DirPly}, {DirArc, current->DirArc},
        {DirPrg, current->DirPrg}, {DirCom, current->DirCom}, {DirRec, current->DirRec},
    };
    for (const auto& [field, folder] : kept)
      if (!folder.empty()) field->setText(Qs(folder));
  }
  UpdateCapacity();
}

void TfrDirSelect::SetRecordDrive() {
  const std::vector<TRecDrv> drives = ScanRecordDrives(*drives_);
  DirRec->setText(Qs(DefaultRecordingFolder(drives.empty() ? std::string() : drives.front().Drv, "K6_REC")));
}

void TfrDirSelect::UpdateCapacity() {
  const std::string rec = Ss(DirRec->text());
  Label9->setText(Qs(CapacityOfFolder(*drives_, rec, kBytesPerHourRaw)));
  Label10->setText(Qs(CapacityOfFolder(*drives_, rec, kBytesPerHourCompressed)));
  Info->setVisible(SameDrive(*drives_, rec, Ss(DirBuf->text())));
}

TfrInstallProgress::TfrInstallProgress(QWidget* parent)
    : TInstallPage(parent, "TfrInstallProgress", QStringLiteral(" Instalacja programu ")) {
  ProgressBar1 = new QProgressBar(GroupBox1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(12, 24, 458, 18);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setValue(0);
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(12, 50, 458, 148);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
}

TfrInstallError::TfrInstallError(QWidget* parent)
    : TInstallPage(parent, "TfrInstallError", QStringLiteral(" Wystąpił błąd podczas instalacji : ")) {
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(12, 24, 458, 174);
  Memo1->setReadOnly(true);
  Memo1->setFrameStyle(QFrame::NoFrame);
  QFont f = Memo1->font();
  f.setBold(true);
  Memo1->setFont(f);
  QPalette p = Memo1->palette();
  p.setColor(QPalette::Text, Qt::red);
  p.setColor(QPalette::Base, palette().color(QPalette::Window));
  Memo1->setPalette(p);
}

TfrInstallEnd::TfrInstallEnd(QWidget* parent)
    : TInstallPage(parent, "TfrInstallEnd", QStringLiteral(" Instalacja zakończona : ")) {
  Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("Instalacja zakończona poprawnie."), 12, 24, 458);
  Label2 = MakeLabel(GroupBox1, "Label2", QString(), 12, 48, 458, 150);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2->setStyleSheet(QStringLiteral("color: red;"));
}

}  // namespace orv
