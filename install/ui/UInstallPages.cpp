/*
 * Builds the pages that the installer window shows in turn. A common base gives each page its
 * titled box, its least size and the double click that picks a folder. The kind page and the
 * folder page are empty or hold placeholders until Show fills them, so Show has to follow
 * construction; after that their fields hold the user's choices. The folder page recalculates its
 * estimates and its warning whenever the recording folder changes. The progress, error and
 * completion pages only lay out their widgets, and their owner writes the content.
 */
#include "install/ui/UInstallPages.h"

#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QVBoxLayout>
#include <utility>

#include "install/UInstallErrors.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

// The least size of a page; fonts and texts may make it larger but never smaller.
constexpr int kPageWidth = 482;
constexpr int kPageHeight = 210;

// The object name lets a widget be found by name from outside the page. The parent owns the label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A folder field of the design's width at least; a long folder scrolls in it.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int w) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMinimumWidth(w);
  return e;
}

// The layout inside a page's group box: the design's 12 pixels from its sides.
template <typename Layout>
Layout* PageLayout(QGroupBox* box) {
  // Constructing the layout with the box also installs it there. A box takes one layout, so this
  // is called once per page.
  auto* l = new Layout(box);
  l->setContentsMargins(10, 4, 10, 10);
  return l;
}

// "/home/x/" becomes "/home/x", but a lone "/" stays, because stripping it would turn the root
// folder into an empty field.
QString WithoutTrailingSlash(QString s) {
  while (s.size() > 1 && s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

}  // namespace

// Returns an empty string when the dialog is cancelled, which eventFilter takes as no choice.
QString PickFolderWithDialog(QWidget* owner, const QString& caption) {
  return QFileDialog::getExistingDirectory(owner, caption, QString(), QFileDialog::ShowDirsOnly);
}

// The box exists before a derived constructor's body runs, so that body can put its widgets
// straight into it. The background is filled because the page would otherwise let its parent show
// through.
TInstallPage::TInstallPage(QWidget* parent, const char* name, const QString& caption) : QFrame(parent) {
  setObjectName(QString::fromLatin1(name));
  setAutoFillBackground(true);
  GroupBox1 = new QGroupBox(caption, this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(GroupBox1);
}

// Takes the larger value in each direction: a layout that needs 500 by 180 gives 500 by 210.
QSize TInstallPage::minimumSizeHint() const {
  return QFrame::minimumSizeHint().expandedTo(QSize(kPageWidth, kPageHeight));
}

QSize TInstallPage::sizeHint() const { return minimumSizeHint(); }

// Only the pointer is kept, so the field must live as long as the page; the fields made here are
// its children. The page becomes the field's event filter, which is how the double click reaches
// eventFilter.
void TInstallPage::AddFolderPicker(QLineEdit* field, const QString& caption) {
  pickers_.emplace_back(field, caption);
  field->installEventFilter(this);
}

// A double click on a registered field is consumed even when nothing is chosen, so the field does
// not select a word as it normally would. All other events go on to the base class.
bool TInstallPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (const auto& [field, caption] : pickers_) {
      if (field != watched) continue;
      // Without a picker the result is empty and the field keeps its text, as after a cancelled
      // dialog.
      const QString chosen = FolderPicker ? FolderPicker(this, caption) : QString();
      if (!chosen.isEmpty()) field->setText(WithoutTrailingSlash(chosen));
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

TfrInstallType::TfrInstallType(QWidget* parent)
    : TInstallPage(parent, "TfrInstallType", QStringLiteral(" Rodzaj i katalogi instalacji oprogramowania : ")) {
  QGroupBox* g = GroupBox1;
  Label1 = MakeLabel(g, "Label1", QStringLiteral("Proszę wybrać typ i rodzaj instalacji ( do jakiego sprzętu ) ?"));
  ComboBox1 = new QComboBox(g);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  Label2 = MakeLabel(g, "Label2", QStringLiteral("Do jakiego katalogu zainstalować program ?"));
  DirProg = MakeEdit(g, "DirProg", 458);
  Label3 = MakeLabel(g, "Label3", QStringLiteral("Gdzie utworzyć skróty do programu ?"));
  DirLink = MakeEdit(g, "DirLink", 458);
  Label4 = MakeLabel(g, "Label4", QStringLiteral("W jakim katalogu program ma przechowywać dane programu ?"));
  DirData = MakeEdit(g, "DirData", 458);
  // Each question over its answer.
  auto* column = PageLayout<QVBoxLayout>(g);
  column->setSpacing(2);
  const std::pair<QLabel*, QWidget*> rows[] = {{Label1, ComboBox1}, {Label2, DirProg}, {Label3, DirLink}, {Label4, DirData}};
  for (const auto& [label, field] : rows) {
    // Extra space before each question but the first keeps a question visually tied to the answer
    // under it.
    if (label != Label1) column->addSpacing(4);
    column->addWidget(label);
    column->addWidget(field);
  }
  // Takes up spare height, so the rows stay together at the top when the page grows.
  column->addStretch(1);
  AddFolderPicker(DirProg, QStringLiteral("Wskaż katalog programu"));
  AddFolderPicker(DirLink, QStringLiteral("Wskaż folder programu"));
  AddFolderPicker(DirData, QStringLiteral("Wskaż katalog danych"));
}

// Clears the list first, so a second call does not double it, and overwrites any edited folders
// with the defaults. Kinds are added in order from 0, which makes the box's index the kind number.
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
  QGroupBox* g = GroupBox1;
  // The folders, each caption beside its field, the warning on the right, the capacities below.
  auto* grid = PageLayout<QGridLayout>(g);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);
  // Holds the address of the page's own pointer, so the loop can create each field and store it in
  // the right member.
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
  int row = 0;
  for (const Row& r : rows) {
    QLabel* l = MakeLabel(g, r.labelName, QString::fromUtf8(r.label));
    *r.field = MakeEdit(g, r.name, 162);
    grid->addWidget(l, row, 0);
    grid->addWidget(*r.field, row, 1);
    AddFolderPicker(*r.field, QString::fromUtf8(r.caption));
    // The recording folder alone is marked, in the same bold red as the warning about its drive.
    if (r.field == &DirRec) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
      l->setStyleSheet(QStringLiteral("color: red;"));
    }
    ++row;
  }
  Info = MakeLabel(g, "Info",
                   QStringLiteral("Ważna informacja !\r\nDobrym rozwiązaniem\r\njest składowanie\r\nnagrań na "
                                  "osobnej\r\npartycji. Najlepiej\r\nprzeznaczonej tylko\r\ndo tego celu.")
                       .replace(QLatin1String("\r\n"), QLatin1String("\n")));
  Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont bold = Info->font();
  bold.setBold(true);
  Info->setFont(bold);
  Info->setStyleSheet(QStringLiteral("color: red;"));
  // The warning keeps its room while hidden, so the page does not jump when it shows.
  QSizePolicy keep = Info->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  Info->setSizePolicy(keep);
  Info->hide();
  grid->addWidget(Info, 0, 2, 6, 1);
  Label7 = MakeLabel(g, "Label7", QStringLiteral("Pojemność bez kompresji :"));
  Label9 = MakeLabel(g, "Label9", QStringLiteral("??"));
  Label8 = MakeLabel(g, "Label8", QStringLiteral("Pojemność z kompresją :"));
  Label10 = MakeLabel(g, "Label10", QStringLiteral("??"));
  // The six folders used rows 0 to 5, so row 6 is an empty gap. The two estimates take rows 7 and
  // 8, and row 9 gets the stretch that absorbs spare height.
  grid->setRowMinimumHeight(row++, 4);
  grid->addWidget(Label7, row, 0);
  grid->addWidget(Label9, row++, 1, 1, 2);
  grid->addWidget(Label8, row, 0);
  grid->addWidget(Label10, row++, 1, 1, 2);
  grid->setVerticalSpacing(2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);
  Label9->setFont(bold);
  Label10->setFont(bold);
  // Connected last, since the handler writes to labels that must exist by then. It also fires when
  // code sets the text, not just when the user types.
  connect(DirRec, &QLineEdit::textChanged, this, [this] { UpdateCapacity(); });
}

// Writes a default into every field first and then puts the stored folders over them, so a stored
// folder that is empty leaves its default in place. Without stored folders the defaults stand.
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
  // Needed even though the field has its own signal: setting a text that is already there emits
  // nothing, and the buffer folder counts for the warning too.
  UpdateCapacity();
}

// The first drive of the scan is the one to record to. With no drive found, an empty name is
// passed on, as front() must not be called on an empty list.
void TfrDirSelect::SetRecordDrive() {
  const std::vector<TRecDrv> drives = ScanRecordDrives(*drives_);
  DirRec->setText(Qs(DefaultRecordingFolder(drives.empty() ? std::string() : drives.front().Drv, "K6_REC")));
}

// Works on the text as it stands, so half-typed folders are looked up too and may have no
// estimate. The warning shows while recordings and buffer share a drive; moving the recordings to
// another drive hides it.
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
  ProgressBar1->setFixedHeight(18);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setValue(0);
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // One long file name stays one line, so the lines of the log match its entries.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* column = PageLayout<QVBoxLayout>(GroupBox1);
  column->setSpacing(8);
  column->addWidget(ProgressBar1);
  column->addWidget(Memo1, 1);
}

TfrInstallError::TfrInstallError(QWidget* parent)
    : TInstallPage(parent, "TfrInstallError", QStringLiteral(" Wystąpił błąd podczas instalacji : ")) {
  // A text box made to look like a label: read-only, without a frame and with the window's colour
  // behind red text. The palette is a copy, so the colours take effect only through setPalette.
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  PageLayout<QVBoxLayout>(GroupBox1)->addWidget(Memo1);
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
  Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("Instalacja zakończona poprawnie."));
  // Stays empty when there is nothing to report; otherwise it lists the services that were not
  // registered, in red.
  Label2 = MakeLabel(GroupBox1, "Label2", QString());
  // The label gets all the remaining height, and its text would sit in the middle of it without
  // the top alignment.
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* column = PageLayout<QVBoxLayout>(GroupBox1);
  column->setSpacing(8);
  column->addWidget(Label1);
  column->addWidget(Label2, 1);
  Label2->setStyleSheet(QStringLiteral("color: red;"));
}

}  // namespace orv
