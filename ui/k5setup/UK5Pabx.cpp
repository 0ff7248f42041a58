// PABX definition files and SMDR decoders of the K5 setup dialog: the PABX list, choosing a
// definition, matching the recorder's to a file, new, edit, delete and save; the decoder list of
// file and Lumo instances with its plug-in commands; the preview of the source file.
#include "ui/k5setup/UK5Pabx.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/UTypy.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "platform/PluginLibrary.h"
#include "server/UChannelOperations.h"
#include "ui/common/PlText.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5PabxFile.h"
#include "ui/k5setup/UK5PagePabx.h"
#include "ui/k5setup/UK5Pictures.h"
#include "ui/k5setup/UK5View.h"

namespace orv {

namespace {

constexpr char kDefaultDecoder[] = "Domyślny dekoder ASCII wg definicji centrali";
constexpr char kPortsQuestion[] =
    "Definicja centrali zawiera informacje o domyślnych nastawach portów. Czy je załadować ?";
const char* const kParityNames[] = {"None", " ", "Even", "Odd"};

bool Yes(TK5Inst& dlg, const QString& question) {
  return dlg.Box(question, "Pytanie", kMbYesNo | kMbIconQuestion) == kIdYes;
}

// The definition file of a list entry, read whole: false when its size is not its format's.
bool ReadDefinition(const std::string& name, TK5PabxKind kind, std::vector<std::uint8_t>& bytes) {
  const std::size_t size = kind == TK5PabxKind::Current ? kK5PabxFileSize : kK5PabxLegacySize;
  if (kind == TK5PabxKind::None) return false;
  // One byte more than the format: a longer file shows as one.
  bytes.resize(size + 1);
  const std::int64_t got = ReadSettingsFile(name, bytes.data(), bytes.size());
  return got >= 0 && K5PabxSizeFits(kind, static_cast<std::size_t>(got));
}

void OpenPabxPage(TK5Inst& dlg) {
  if (!dlg.PreviewOpen()) dlg.SmdrPreviewOn();
  dlg.OpenPage(kK5PagePabx, QString::fromUtf8(kK5PabxPageTitle));
}

QString PabxName(std::uint8_t inst) {
  std::string raw;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { raw = r.Konfig.Centrala.Nazwa.Raw(); });
  return Qs(FromAnsi(raw));
}

void ShowDecoderMenu(TK5Inst& dlg, const QPoint& at) {
  QMenu menu(&dlg);
  QAction* about = menu.addAction(QStringLiteral("Informacja"));
  QAction* change = menu.addAction(QStringLiteral("Ustawienia"));
  const bool on = K5DecoderMenuEnabled(dlg);
  about->setEnabled(on);
  change->setEnabled(on);
  QAction* chosen = menu.exec(dlg.Decoder->mapToGlobal(at));
  if (chosen == about) K5DecoderAbout(dlg);
  else if (chosen == change) K5DecoderChange(dlg);
}

// Loads the chosen plug-in by its plain name from the data folder, calls the entry point when
// it has one, and unloads it. A library that does not load does nothing.
void CallDecoder(TK5Inst& dlg, const char* entry) {
  if (!K5DecoderMenuEnabled(dlg)) return;
  TPluginLibrary lib;
  if (!lib.Open(IncludeTrailingSlash(GetDataFolder()), Ss(dlg.Decoder->currentText()))) return;
  if (auto* f = reinterpret_cast<void (*)()>(lib.Entry(entry))) f();
  lib.Close();
}

}  // namespace

// ---- The PABX list ------------------------------------------------------------------------------

void K5FillPabxList(TK5Inst& dlg) {
  std::vector<std::string> legacy, current, names;
  ListSettingsFiles(legacy, std::string("*") + kK5PabxLegacyExt);
  ListSettingsFiles(current, std::string("*") + kK5PabxExt);
  for (const std::string& n : legacy)
    if (K5PabxLegacyListed(n)) names.push_back(n);
  for (const std::string& n : current)
    if (K5PabxCurrentListed(n)) names.push_back(n);
  QStringList items;
  for (const std::string& n : names) items.push_back(Qs(n));
  // A sorted list, alphabetical without regard to letter case.
  std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
  });
  const QSignalBlocker block(dlg.ComboBox1);
  dlg.ComboBox1->clear();
  dlg.ComboBox1->addItems(items);
  dlg.ComboBox1->setCurrentIndex(-1);
}

void K5ShowPabxLine(TK5Inst& dlg) {
  dlg.ImgCentrala->setToolTip(PabxName(dlg.Prof));
  const std::uint8_t parity = K5GetSmdrParity(dlg.Prof);
  dlg.LSmdr[1]->setText(QString::number(K5GetSmdrSpeed(dlg.Prof)) + QStringLiteral(" bodów\n") +
                        QString::number(K5GetSmdrDataBits(dlg.Prof)) + QStringLiteral(" bitów\n") +
                        QString::fromLatin1(kParityNames[parity & 3]));
}

void K5PabxListChanged(TK5Inst& dlg) {
  const int entry = dlg.ComboBox1->currentIndex();
  if (entry < 0 || dlg.ExchangeRunning()) return;
  const QString text = dlg.ComboBox1->itemText(entry);
  const std::string name = Ss(text);
  const TK5PabxKind kind = K5PabxKindOf(name);
  std::vector<std::uint8_t> bytes;
  if (!ReadDefinition(name, kind, bytes)) {
    (void)dlg.Box(QStringLiteral("Niewłaściwy format pliku : ") + text, "Błąd", kMbIconError);
    return;
  }
  const std::size_t size = bytes.size() - 1;
  auto def = std::make_unique<TKonfig>();
  bool ports = false;
  if (kind == TK5PabxKind::Current) {
    if (!K5LoadPabxDefinition(bytes.data(), size, *def)) return;
    ports = def->Centrala.DefPort != 0 && Yes(dlg, QString::fromUtf8(kPortsQuestion));
  } else {
    ports = K5LegacyPabxHasPorts(bytes.data(), size) && Yes(dlg, QString::fromUtf8(kPortsQuestion));
    // The conversion sets only some bytes of the parts it carries: it starts from the instance's.
    if (!ReadK5Konfig(dlg.Prof, *def) || !K5ConvertLegacyPabx(bytes.data(), size, *def, ports)) return;
  }
  (void)UpdateK5InstRec(dlg.Prof, [&](TK5InstRec& r) { K5ApplyPabxDefinition(r.Konfig, *def, ports); });

  K5ShowPabxLine(dlg);
  dlg.UpdateZastosuj();
  if (dlg.Zastosuj->isEnabled() &&
      Yes(dlg, QStringLiteral("Zmieniłeś typ centrali telefonicznej. Czy zaprogramować rejestrator "
                              "?\r\nBez zaprogramowania może nie działać podgląd Smdr-u.")))
    (void)dlg.Konfiguracja_Zapis();
}

void K5SelectMatchingPabx(TK5Inst& dlg) {
  // Nothing of the instance changes but its definition header: the files are tried on copies.
  auto kept = std::make_unique<TKonfig>();
  auto scratch = std::make_unique<TKonfig>();
  if (!ReadK5Konfig(dlg.Prof, *kept)) return;
  std::vector<std::uint8_t> bytes;
  int match = -1;
  for (int i = 0; i < dlg.ComboBox1->count() && match < 0; ++i) {
    const std::string name = Ss(dlg.ComboBox1->itemText(i));
    const TK5PabxKind kind = K5PabxKindOf(name);
    // A file of the wrong size never matches, and says nothing here.
    if (!ReadDefinition(name, kind, bytes)) continue;
    const std::size_t size = bytes.size() - 1;
    if (kind == TK5PabxKind::Current) {
      if (!K5LoadPabxDefinition(bytes.data(), size, *scratch)) continue;
    } else {
      std::memcpy(scratch.get(), kept.get(), sizeof(TKonfig));
      if (!K5ConvertLegacyPabx(bytes.data(), size, *scratch, false)) continue;
    }
    if (K5PabxHeadersEqual(*scratch, *dlg.KonfigRd)) match = i;
  }
  {
    const QSignalBlocker block(dlg.ComboBox1);
    dlg.ComboBox1->setCurrentIndex(match);
  }
  if (match >= 0) {
    (void)UpdateK5InstRec(dlg.Prof, [&](TK5InstRec& r) {
      const std::uint8_t korekta = r.Konfig.Centrala.Korekta;
      std::memcpy(&r.Konfig.Centrala, &scratch->Centrala, sizeof(TCentrala));
      r.Konfig.Centrala.Korekta = korekta;
    });
  }
  K5ShowPabxLine(dlg);
}

// ---- New, edit, delete, save --------------------------------------------------------------------

void K5NewPabx(TK5Inst& dlg) {
  if (dlg.ExchangeRunning()) return;
  (void)UpdateK5InstRec(dlg.Prof, [](TK5InstRec& r) {
    std::memset(r.Konfig.RBuf.Bytes + kK5PabxHeaders, 0xFF, kK5PabxHeadersSize);
    std::memset(&r.Konfig.Centrala, 0, sizeof r.Konfig.Centrala);
  });
  OpenPabxPage(dlg);
}

void K5EditPabx(TK5Inst& dlg) {
  if (!dlg.ExchangeRunning()) OpenPabxPage(dlg);
}

void K5DeletePabx(TK5Inst& dlg) {
  const int entry = dlg.ComboBox1->currentIndex();
  if (entry < 0) {
    (void)dlg.Box(QStringLiteral("Tego nie można usunąć."), "Informacja", kMbIconInformation);
    return;
  }
  DeleteSettingsFile(Ss(dlg.ComboBox1->itemText(entry)));
  K5FillPabxList(dlg);
}

bool K5SavePabxDefinition(TK5Inst& dlg) {
  if (!Yes(dlg, QStringLiteral("Czy zachować centralę w pliku ?"))) return true;
  const QString name = PabxName(dlg.Prof);
  if (name.isEmpty()) {
    (void)dlg.Box(QStringLiteral("Musisz podać nazwę centrali."), "Błąd", kMbIconError);
    K5SelectMatchingPabx(dlg);
    return false;
  }
  // The name becomes a file name of the data folder: it may not lead anywhere else.
  const std::string stem = Ss(name);
  const std::string file = stem + kK5PabxExt;
  if (!K5PabxNameUsable(stem) || !PlainFileName(file)) {
    (void)dlg.Box(QStringLiteral("Niewłaściwa nazwa centrali."), "Błąd", kMbIconError);
    K5SelectMatchingPabx(dlg);
    return false;
  }
  const bool ports = Yes(dlg, QStringLiteral("Czy do centrali dołączyć informacje o nastawach "
                                             "portów rejestratora ?"));
  auto k = std::make_unique<TKonfig>();
  bool read = false;
  (void)UpdateK5InstRec(dlg.Prof, [&](TK5InstRec& r) {
    r.Konfig.Centrala.DefPort = ports ? 1 : 0;
    std::memcpy(k.get(), &r.Konfig, sizeof(TKonfig));
    read = true;
  });
  // Written beside under a name no list takes, then renamed over: a list never shows half a file.
  if (!read || WriteSettingsFile(file, k.get(), sizeof(TKonfig)) != static_cast<std::int64_t>(sizeof(TKonfig))) {
    (void)dlg.Box(QStringLiteral("Nie można zapisać pliku : ") + Qs(file), "Błąd", kMbIconError);
    K5SelectMatchingPabx(dlg);
    return false;
  }
  // Only with the new file in place does the legacy one of the same name go.
  std::vector<std::string> legacy;
  ListSettingsFiles(legacy, std::string("*") + kK5PabxLegacyExt);
  const QString legacyName = name + QString::fromLatin1(kK5PabxLegacyExt);
  for (const std::string& n : legacy)
    if (QString::compare(Qs(n), legacyName, Qt::CaseInsensitive) == 0) DeleteSettingsFile(n);
  TouchChangeMarker();
  K5FillPabxList(dlg);
  K5SelectMatchingPabx(dlg);
  return true;
}

// ---- Decoders -----------------------------------------------------------------------------------

void K5LoadDecoderList(TK5Inst& dlg) {
  dlg.Decoder->clear();
  dlg.Decoder->addItem(QString::fromUtf8(kDefaultDecoder));
  std::vector<std::string> plugins;
  ListSettingsFiles(plugins, "*.XLL");
  for (const std::string& n : plugins) dlg.Decoder->addItem(Qs(n));
}

bool K5DecoderMenuEnabled(const TK5Inst& dlg) { return dlg.Decoder->currentIndex() > 0; }

void K5DecoderAbout(TK5Inst& dlg) { CallDecoder(dlg, "K5XLLAbout"); }

void K5DecoderChange(TK5Inst& dlg) { CallDecoder(dlg, "K5XLLChange"); }

// ---- Menus --------------------------------------------------------------------------------------

void K5AttachPabxMenus(TK5Inst& dlg) {
  struct Item {
    const char* name;
    const char* text;
    void (*run)(TK5Inst&);
  };
  static constexpr Item kItems[] = {{"PabxNowa", "&Nowa", &K5NewPabx},
                                    {"PabxEdytuj", "&Edytuj", &K5EditPabx},
                                    {"PabxUsun", "&Usuń", &K5DeletePabx}};
  for (const Item& i : kItems) {
    auto* a = new QAction(QString::fromUtf8(i.text), &dlg);
    a->setObjectName(QString::fromLatin1(i.name));
    QObject::connect(a, &QAction::triggered, &dlg, [&dlg, run = i.run] { run(dlg); });
    dlg.ImgCentrala->addAction(a);
    dlg.ComboBox1->addAction(a);
  }
  dlg.ImgCentrala->setContextMenuPolicy(Qt::ActionsContextMenu);
  dlg.ComboBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
  dlg.Decoder->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(dlg.Decoder, &QWidget::customContextMenuRequested, &dlg,
                   [&dlg](const QPoint& at) { ShowDecoderMenu(dlg, at); });
}

// ---- File preview -------------------------------------------------------------------------------

bool K5LoadSourceView(TK5View& view, const QString& path) {
  const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
  const bool loaded = view.LoadFromFile(path);
  view.setWindowTitle((loaded ? QStringLiteral("Podgląd pliku ")
                              : QStringLiteral("Błąd. Nie można otworzyć pliku ")) + quoted);
  return loaded;
}

void K5PreviewSourceFile(TK5Inst& dlg) {
  const QString file = dlg.SourceFile->text();
  if (file.isEmpty()) return;
  auto* view = new TK5View(&dlg);
  (void)K5LoadSourceView(*view, file);
  (void)view->exec();
  delete view;
}

}  // namespace orv
