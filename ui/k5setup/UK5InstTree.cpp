// The settings tree of the K5 setup dialog: pages opened, closed and initialised, the three
// inline editors with their key filters, Enter, the commit contract, and the drag and drop of
// ports and SMDR headers.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstring>

#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv {

namespace {

constexpr char kFilterProperty[] = "k5KeyFilter";
constexpr char kTagProperty[] = "k5NodeTag";
constexpr int kCheckBoxWidth = 200;
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPortEntrySize = 8;

// The colour of clInfoBk.
const QColor kInfoBack(0xFF, 0xFF, 0xE1);

// "Nagłówek 01": the header number 1-16 from characters 10 and 11; 0 for another node.
int HeaderNumber(const QString& text) {
  if (!text.startsWith(QStringLiteral("Nagłówek")) || text.size() < 11) return 0;
  bool ok = false;
  const int n = text.mid(9, 2).toInt(&ok);
  return ok && n >= 1 && n <= 16 ? n : 0;
}

// "Port 001": the port number 1-256 from characters 6 to 8; 0 for another node.
int PortNumber(const QString& text) {
  if (text.size() != 8 || !text.startsWith(QStringLiteral("Port "))) return 0;
  for (int i = 5; i < 8; ++i)
    if (!text[i].isDigit()) return 0;
  const int n = text.mid(5, 3).toInt();
  return n >= 1 && n <= 256 ? n : 0;
}

void SetInfoBack(QWidget* w) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, kInfoBack);
  pal.setColor(QPalette::Button, kInfoBack);
  pal.setColor(QPalette::Window, kInfoBack);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

}  // namespace

// ---- Pages --------------------------------------------------------------------------------------

bool TK5Inst::PageOpen() const { return page_ != nullptr && !TreeView1->isHidden(); }

void TK5Inst::OpenPage(std::uint8_t number, const QString& title) {
  std::unique_ptr<TK5Page> page = MakeK5Page(number, *this);
  if (!page) return;
  if (editorWidget_ != nullptr) CommitEditor(editorWidget_);
  FreeEditors();
  SetCursorKind(Qt::WaitCursor);
  const bool pabx = number == kK5PagePabx;
  for (QToolButton* b : {ToolButton5, ToolButton6})
    if (auto* a = qobject_cast<QAction*>(b->property("k5ToolAction").value<QObject*>())) a->setVisible(pabx);
  // The tree with its tool bar takes the installation's room until the page closes.
  Installation->hide();
  ToolBar1->show();
  page_ = std::move(page);
  TreeView1->show();
  Frame->layout()->activate();
  ToolBar1->repaint();
  treeTag_ = number;
  SetStatusText(title);
  page_->Build(*TreeNodes);
  page_->Fill();
  if (!ExchangeRunning()) SetCursorKind(Qt::ArrowCursor);
}

void TK5Inst::ClosePage() {
  if (!PageOpen()) return;
  if (editorWidget_ != nullptr) CommitEditor(editorWidget_);
  if (!page_->MayClose()) return;
  page_->BeforeClose();
  ToolBar1->hide();
  TreeView1->hide();
  Installation->show();
  SetStatusText(QString());
  page_->AfterClose();
}

void TK5Inst::InitialisePage() {
  if (!PageOpen()) return;
  if (page_->AsksBeforeInitialise() &&
      Box(QStringLiteral("Czy inicjować ? Wszystkie ustawienia zostaną utracone."), "Pytanie",
          kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  SetCursorKind(Qt::WaitCursor);
  page_->Initialise();
  if (!ExchangeRunning()) SetCursorKind(Qt::ArrowCursor);
}

void TK5Inst::ToolButton4Click() {
  if (PageOpen() && treeTag_ == kK5PagePorts) page_->CopySettings();
}

int TK5Inst::SelectedNode() const { return TreeNodes->NodeOf(TreeView1->currentIndex()); }

void TK5Inst::SelectNode(int node) {
  const QModelIndex i = TreeNodes->IndexOf(node);
  TreeView1->scrollTo(i);
  TreeView1->setCurrentIndex(i);
}

// ---- Inline editors -----------------------------------------------------------------------------

void TK5Inst::FreeEditors() {
  QWidget* w = editorWidget_;
  Edit = nullptr;
  ComboBox = nullptr;
  CheckBox = nullptr;
  editorWidget_ = nullptr;
  editorKind_ = kK5CommitNone;
  if (w != nullptr) {
    // Its focus leaving is no commit: the editor is already detached.
    w->hide();
    w->deleteLater();
  }
}

void TK5Inst::LaunchEditor(int node) {
  if (!PageOpen()) return;
  if (node < 0) node = SelectedNode();
  page_->Launch(node);
}

QLineEdit* TK5Inst::CreateTreeEdit(std::uint8_t kind, int top, int left, int width, int maxLength,
                                   std::uint32_t tag, const QString& text, bool signedNumber,
                                   bool hex, bool digitsStar) {
  FreeEditors();
  auto* e = new QLineEdit(TreeView1->viewport());
  SetInfoBack(e);
  e->setFont(TreeView1->font());
  e->setGeometry(left, top, width, TreeView1->fontMetrics().height() + 6);
  if (maxLength > 0) e->setMaxLength(maxLength);
  e->setText(text);
  // The last filter named is the one in force.
  TK5KeyFilter filter = TK5KeyFilter::EnterOnly;
  if (signedNumber) filter = TK5KeyFilter::SignedNumber;
  if (hex) filter = TK5KeyFilter::Hex;
  if (digitsStar) filter = TK5KeyFilter::DigitsStar;
  e->setProperty(kFilterProperty, static_cast<int>(filter));
  e->setProperty(kTagProperty, QVariant::fromValue(tag));
  e->setProperty(kEditorProperty, static_cast<int>(kind));
  e->setContextMenuPolicy(Qt::PreventContextMenu);
  e->installEventFilter(this);
  Edit = e;
  editorWidget_ = e;
  editorKind_ = kind;
  e->show();
  e->setFocus();
  return e;
}

QCheckBox* TK5Inst::CreateTreeCheckBox(std::uint8_t kind, int top, int left, std::uint32_t tag,
                                       bool checked) {
  FreeEditors();
  auto* c = new QCheckBox(TreeView1->viewport());
  SetInfoBack(c);
  c->setGeometry(left, top, kCheckBoxWidth, TreeView1->fontMetrics().height() + 4);
  c->setChecked(checked);
  c->setProperty(kFilterProperty, static_cast<int>(TK5KeyFilter::EnterOnly));
  c->setProperty(kTagProperty, QVariant::fromValue(tag));
  c->setProperty(kEditorProperty, static_cast<int>(kind));
  c->setContextMenuPolicy(Qt::PreventContextMenu);
  c->installEventFilter(this);
  CheckBox = c;
  editorWidget_ = c;
  editorKind_ = kind;
  c->show();
  c->setFocus();
  return c;
}

QComboBox* TK5Inst::CreateTreeComboBox(std::uint8_t kind, int top, int left, int width,
                                       std::uint32_t tag, int value, const TK5List& entries,
                                       int style, int threshold, int fieldNo) {
  FreeEditors();
  auto* c = new QComboBox(TreeView1->viewport());
  SetInfoBack(c);
  c->setFont(TreeView1->font());
  const bool editable = style == kK5ComboEditable;
  c->setEditable(editable);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setGeometry(left, top, width, TreeView1->fontMetrics().height() + 8);
  c->setProperty(kTagProperty, QVariant::fromValue(tag));
  // No page asks for a list that commits as kind 4.
  c->setProperty(kEditorProperty, static_cast<int>(kind == kK5CommitConnection ? kK5CommitNone : kind));
  c->setProperty(kFilterProperty,
                 static_cast<int>(editable ? TK5KeyFilter::Hex : TK5KeyFilter::EnterOnly));
  c->setContextMenuPolicy(Qt::PreventContextMenu);
  for (int i = 0; i <= entries.high; ++i) c->addItem(K5ListText(entries, i));
  if (!editable) {
    c->setCurrentIndex(value >= 0 && value <= entries.high ? value : 0);
  } else {
    int entry = -1;
    const QString number = K5ComboOpenNumber(value, threshold, entry);
    if (entry >= 0) {
      c->setCurrentIndex(entry <= entries.high ? entry : -1);
    } else {
      c->setCurrentIndex(-1);
      c->setEditText(number);
    }
    if (fieldNo != kK5NoFieldNo) c->setEditText(c->currentText() + QLatin1Char(';') + QString::number(fieldNo));
    if (QLineEdit* le = c->lineEdit()) {
      le->setProperty(kEditorProperty, c->property(kEditorProperty));
      le->setProperty(kFilterProperty, c->property(kFilterProperty));
      le->setContextMenuPolicy(Qt::PreventContextMenu);
      le->installEventFilter(this);
    }
  }
  c->installEventFilter(this);
  ComboBox = c;
  editorWidget_ = c;
  editorKind_ = static_cast<std::uint8_t>(c->property(kEditorProperty).toInt());
  c->show();
  c->setFocus();
  return c;
}

bool TK5Inst::EditorEvent(QObject* watched, QEvent* e) {
  // The editor of this event: the list of a list's own line edit.
  QWidget* editor = qobject_cast<QWidget*>(watched);
  if (editor != nullptr && ComboBox != nullptr && editor == ComboBox->lineEdit()) editor = ComboBox;
  if (editor == nullptr || editor != editorWidget_) return false;
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      const QString t = k->text();
      if (t.size() != 1) return false;
      const auto filter = static_cast<TK5KeyFilter>(watched->property(kFilterProperty).toInt());
      const QChar ch = K5FilterKey(filter, t.front());
      if (ch.unicode() == 13) {
        Timer2->start();
        return false;
      }
      if (ch.isNull()) return true;
      if (ch == t.front()) return false;
      // A replaced character is typed as its replacement.
      QLineEdit* line = qobject_cast<QLineEdit*>(watched);
      if (line == nullptr && ComboBox != nullptr) line = ComboBox->lineEdit();
      if (line != nullptr) line->insert(QString(ch));
      return true;
    }
    case QEvent::FocusOut: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      // A list's drop-down or another window taking the keyboard is not leaving the editor.
      if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
      if (ComboBox != nullptr && ComboBox->view() != nullptr && ComboBox->view()->isVisible())
        return false;
      if (K5CommitKindKnown(editorKind_)) CommitEditor(editor);
      return false;
    }
    case QEvent::ContextMenu: return true;
    default: return false;
  }
}

void TK5Inst::CommitEditor(QWidget* editor) {
  // A commit that shows a box moves the focus; the focus events it causes find no editor and
  // the guard, and do nothing.
  if (committing_ || editor == nullptr || editor != editorWidget_) return;
  committing_ = true;
  TK5EditValue v;
  v.tag = editor->property(kTagProperty).toUInt();
  if (Edit != nullptr) {
    v.kind = TK5EditorKind::Edit;
    v.text = Edit->text();
  } else if (ComboBox != nullptr) {
    v.kind = TK5EditorKind::Combo;
    v.index = ComboBox->currentIndex();
    v.text = ComboBox->currentText();
  } else if (CheckBox != nullptr) {
    v.kind = TK5EditorKind::Check;
    v.checked = CheckBox->isChecked();
  }
  const std::uint8_t kind = editorKind_;
  // The editor leaves the tree before the store can show a box.
  FreeEditors();
  if (page_ && K5CommitKindKnown(kind) && kind == page_->CommitKind()) {
    page_->Commit(v);
    page_->Refresh(v.tag);
  }
  UpdateZastosuj();
  committing_ = false;
}

void TK5Inst::Timer2Timer() {
  Timer2->stop();
  TreeView1->setFocus(Qt::OtherFocusReason);
  // Where the window is not active the focus does not move: the editor is left all the same.
  if (editorWidget_ != nullptr && K5CommitKindKnown(editorKind_)) CommitEditor(editorWidget_);
}

// ---- Drag and drop, click and keys of the tree ---------------------------------------------------

bool TK5Inst::TreeView1DragOver(int from, int to) {
  if (!PageOpen() || (treeTag_ != kK5PagePabx && treeTag_ != kK5PagePorts)) return false;
  if (treeTag_ == kK5PagePabx && !page_->AcceptDrop(from, to)) return false;
  const QString a = TreeNodes->Text(from);
  const QString b = TreeNodes->Text(to);
  return (HeaderNumber(a) != 0 && HeaderNumber(b) != 0) || (PortNumber(a) != 0 && PortNumber(b) != 0);
}

void TK5Inst::TreeView1EndDrag(int from, int to) {
  if (!TreeView1DragOver(from, to) || from == to) return;
  const QString a = TreeNodes->Text(from);
  const QString b = TreeNodes->Text(to);
  if (HeaderNumber(a) != 0) {
    const std::size_t s = static_cast<std::size_t>(HeaderNumber(a) - 1);
    const std::size_t d = static_cast<std::size_t>(HeaderNumber(b) - 1);
    if (s == d) return;
    (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) {
      std::uint8_t* h = r.Konfig.RBuf.Bytes + kK5SmdrFormats;
      std::memcpy(h + d * kHeaderSize, h + s * kHeaderSize, kHeaderSize);
      std::memcpy(&r.Konfig.Centrala.NagNam[d], &r.Konfig.Centrala.NagNam[s],
                  sizeof r.Konfig.Centrala.NagNam[0]);
    });
    page_->Fill();
    UpdateZastosuj();
    return;
  }
  const std::size_t s = static_cast<std::size_t>(PortNumber(a) - 1);
  const std::size_t d = static_cast<std::size_t>(PortNumber(b) - 1);
  if (s == d) return;
  (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) {
    std::uint8_t* e = r.Konfig.RBuf.Bytes + kK5PortTable;
    std::memcpy(e + d * kPortEntrySize, e + s * kPortEntrySize, kPortEntrySize);
    std::memcpy(&r.Konfig.Port[d], &r.Konfig.Port[s], sizeof(TKonfigPort));
  });
  page_->Refresh(TreeNodes->Tag(to));
  UpdateZastosuj();
}

void TK5Inst::TreeView1Click(int node) {
  if (Smdr == nullptr || node < 0 || !page_) return;
  page_->Click(node);
}

void TK5Inst::TreeView1KeyPress(QChar ch) {
  if (Smdr == nullptr) return;
  const char16_t u = ch.unicode();
  if (u >= '1' && u <= '4') {
    Smdr->Mask = static_cast<std::uint8_t>(u - '1');
  } else if ((u == '+' || u == '-') && Smdr->Mask <= 3) {
    std::uint8_t& m = Smdr->LMask[Smdr->Mask];
    m = static_cast<std::uint8_t>(u == '+' ? m + 1 : m - 1);
  }
  const int node = SelectedNode();
  if (node >= 0) {
    const TK5NodeTag t = UnpackNodeTag(TreeNodes->Tag(node));
    Smdr->WyswietlNaglowek(t.a, t.b, t.c);
  }
}

}  // namespace orv
