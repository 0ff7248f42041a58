// Every form and dialog of the server program in its main states shows each text whole, at the
// desktop's default font and at a font 25 % larger, and keeps its controls inside their parents.
// A form is added with one row of kForms: its name, its state and how to open it there.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <cstring>
#include <memory>

#include "billing/UBillingTables.h"
#include "core/UKontoD.h"
#include "core/UMessage.h"
#include "core/UTypy.h"
#include "tests/support/BillingFormsKit.h"
#include "ui/UAutoryzacja.h"
#include "ui/billing/URozAttr.h"
#include "ui/billing/URozClip.h"
#include "ui/billing/URozConf.h"
#include "ui/billing/URozEdyt.h"
#include "ui/billing/URozRozl.h"
#include "ui/billing/URozSwie.h"
#include "ui/billing/URozTary.h"
#include "ui/common/UMessageForm.h"
#include "ui/dialogs/UCopy1.h"
#include "ui/dialogs/UEUpr.h"
#include "ui/dialogs/UFiltrSet.h"
#include "ui/dialogs/UInter.h"
#include "ui/dialogs/UK6Config.h"
#include "ui/dialogs/UK6SetUp.h"
#include "ui/dialogs/UKDostep.h"
#include "ui/dialogs/UMonitors.h"
#include "ui/dialogs/UPriSetup.h"
#include "ui/dialogs/USetUsb.h"
#include "ui/dialogs/UTraces.h"
#include "ui/dialogs/UWavSel.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/TextFit.h"

namespace orv {
namespace {

// What the forms of a row need around them: answered boxes, engine operations that go nowhere,
// a data folder of their own.
struct Quiet {
  // The boxes stand ahead of the form, so a form that asks something while it is built or filled
  // meets an answer here and does not stop the run.
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
};
// Members are built in order and destroyed in reverse: the folder comes after the boxes and engine
// operations and goes before them.
struct WithFolder {
  Quiet quiet;
  billingforms::DataFolder folder;
};

// Builds one form, lets fill put it into the wanted state and only then shows it, so the measuring
// sees the final texts. Form and Keep are named by the caller, while Fill is deduced from the
// argument; that is why it can follow a parameter with a default.
template <typename Form, typename Keep = Quiet, typename Fill>
OpenForm Make(Fill fill) {
  // Made before the form, because the form's constructor may already need these surroundings. It
  // is passed on to Shown together with the form, so it can outlive this call.
  auto keep = std::make_shared<Keep>();
  auto form = std::make_unique<Form>(nullptr);
  fill(*form);
  return Shown(std::move(form), keep);
}

// For forms whose state right after construction is the one to check: it passes a fill that does
// nothing to the overload above.
template <typename Form, typename Keep = Quiet>
OpenForm Make() {
  return Make<Form, Keep>([](Form&) {});
}

// The widest value of each kind a tariff field holds.
void WidestTariff(TRozRozl& f) {
  // The form is prepared first and the values are written afterwards, so the preparation cannot
  // replace them.
  f.PrepareNew();
  // The index counts from zero, so 5 selects the sixth entry.
  f.Rozliczanie->setCurrentIndex(5);  // "Typ 6": every field open
  // Six fields in each of the kRows rows get the same seven-character text. setText does not
  // consult a validator, so the text arrives as written.
  for (std::size_t r = 0; r < TRozRozl::kRows; ++r)
    for (QLineEdit* e : {f.OkresP[r], f.CenaOP[r], f.OkresD[r], f.CenaOD[r], f.OplatS[r], f.Oplat6[r]})
      e->setText(QStringLiteral("60,0000"));
  // This field gets a value of its own, though it is as long as the others: two digits, the comma
  // and four decimals.
  f.Edit54->setText(QStringLiteral("23,0000"));
  f.Jedn->setText(QStringLiteral("60,0000"));
}

// A box as the engine's ShowMessageBox lays it out.
OpenForm Box(const char* text, std::uint32_t flags) {
  // The box needs no Keep: Prepare is given everything it shows, and Shown is called with the form
  // alone.
  auto box = std::make_unique<TWMessage>();
  box->Prepare(QString::fromUtf8(text), QStringLiteral("Pytanie"), flags, 0, 1);
  return Shown(std::move(box));
}

// Each row holds a function and not a finished form. A widget can exist only after the application
// object does, and the table may be initialised before that; opening on demand also lets a form be
// built anew for each font. The same form name may stand in several rows, told apart by the state,
// as with "entries" and "second-page" of TInter.
const FormCase kForms[] = {
    // ---- ui/common
    {"TWMessage", "question", [] { return Box("Czy zapisać zmiany w konfiguracji systemu ?", kMbYesNoCancel | kMbIconQuestion); }},
    {"TWMessage", "information", [] { return Box("Konfiguracja karty odczytana.", kMbIconInformation); }},
    // ---- ui/dialogs
    {"TCopy1", "range", [] { return Make<TCopy1>([](TCopy1& d) { d.Label2->setText(QStringLiteral("256")); }); }},
    {"TInter", "entries", [] {
       // Long entries for the first row of the table and, in Edit29, the largest 16-bit number, so
       // these fields are measured with wide contents.
       return Make<TInter>([](TInter& d) {
         d.User[0]->setText(QStringLiteral("kierownik_dzialu"));
         d.Range[0]->setText(QStringLiteral("[100..105],200,220"));
         d.Edit29->setText(QStringLiteral("65535"));
       });
     }},
    {"TInter", "second-page", [] { return Make<TInter>([](TInter& d) { d.PageControl1->setCurrentIndex(1); }); }},
    {"TFiltrSet", "verdict", [] {
       // The verdict text comes from the form's own VerdictText, so a reworded verdict is measured
       // without a change here.
       return Make<TFiltrSet>([](TFiltrSet& d) {
         d.Label1->setText(TFiltrSet::VerdictText(-5));
         d.ComboBox2->setCurrentIndex(1);
       });
     }},
    {"TFiltrSet", "help", [] { return Make<TFiltrSet>([](TFiltrSet& d) { d.Button4Click(); }); }},
    {"TEUpr", "account", [] {
       // The replacement of ShowModal has to be in place before Edytuj is called, otherwise a
       // modal loop would start and the test would wait for a user.
       return Make<TEUpr>([](TEUpr& d) {
         d.ShowModal = [](TEUpr&) { return 2; };
         TKontoD a;
         // Cleared before the login is set, so that the fields this row does not fill are zero and
         // the form looks the same on each run.
         std::memset(&a, 0, sizeof a);
         (void)a.Login.Set("kierownik");
         (void)d.Edytuj(a);  // fills the controls; the modal show is skipped
       });
     }},
    {"TKDostep", "empty", [] { return Make<TKDostep>(); }},
    {"TPriSetup", "defaults", [] { return Make<TPriSetup>([](TPriSetup& d) { d.Button3Click(); }); }},
    {"TPriSetup", "annex-b", [] {
       // Switches the framing of every side, so both the selected entry and whatever the form
       // changes in response are measured.
       return Make<TPriSetup>([](TPriSetup& d) {
         for (auto& s : d.Sides) s.framing->setCurrentIndex(3);
       });
     }},
    {"TK6SetUp", "dialog", [] { return Make<TK6SetUp>(); }},
    {"TK6Config", "settings", [] {
       // The block starts as zeros and only the fields that matter for the width are filled. The
       // 0xFF range covers bytes 48 to 111, room for four addresses of 16 bytes.
       return Make<TK6Config>([](TK6Config& d) {
         std::array<std::uint8_t, kK6ConfigBlock> b{};
         std::memset(b.data() + 48, 0xFF, 64);  // the widest IPv6 groups
         b[6] = 2;                               // "100Mbs Half Duplex"
         // The name has 15 characters and fills bytes 32 to 46. Byte 47 stays zero and ends the
         // text just before the 0xFF range at 48; a longer name would run into it.
         std::memcpy(b.data() + 32, "REJESTRATOR_12W", 15);
         // The form's own copy and the block shown are kept equal, so code that looks at Data1
         // finds what the controls display.
         d.Data1 = b;
         d.ShowBlock(b);
       });
     }},
    {"TSetUsb", "texts", [] {
       // W is among the widest letters of a proportional font, so eight of them stand for the
       // worst text of that length.
       return Make<TSetUsb>([](TSetUsb& d) {
         for (QLineEdit* e : {d.Edit1, d.Edit2, d.Edit3, d.Edit4}) e->setText(QStringLiteral("WWWWWWWW"));
       });
     }},
    {"TWavSel", "prompts", [] { return Make<TWavSel>(); }},
    {"TSyst", "empty", [] { return Make<TSyst>(); }},
    {"TIsdn", "empty", [] { return Make<TIsdn>(); }},
    {"TTapi", "empty", [] { return Make<TTapi>(); }},
    {"TMonitorSIP", "empty", [] { return Make<TMonitorSIP>(); }},
    {"TMonitorRTP", "empty", [] { return Make<TMonitorRTP>(); }},
    {"TMonitorRAW", "filter", [] {
       // Six pairs of W in the mask, the longest dotted IPv4 address and the largest port number:
       // each field gets the widest text of its kind.
       return Make<TMonitorRAW>([](TMonitorRAW& w) {
         w.MaskEdit1->setText(QStringLiteral("WW-WW-WW-WW-WW-WW"));
         w.Edit1->setText(QStringLiteral("255.255.255.255"));
         w.Edit2->setText(QStringLiteral("65535"));
       });
     }},
    {"TMonitorRec", "empty", [] { return Make<TMonitorRec>(); }},
    {"TMonitorBil", "empty", [] { return Make<TMonitorBil>(); }},
    {"TAuto", "key", [] { return Make<TAuto>(); }},
    // ---- ui/billing
    {"TRozEdyt", "new", [] { return Make<TRozEdyt, WithFolder>([](TRozEdyt& f) { f.PrepareNew(); }); }},
    {"TRozClip", "new", [] { return Make<TRozClip, WithFolder>([](TRozClip& f) { f.PrepareNew(); }); }},
    {"TRozRozl", "widest", [] { return Make<TRozRozl, WithFolder>(WidestTariff); }},
    {"TRozSwie", "new", [] { return Make<TRozSwie, WithFolder>([](TRozSwie& f) { f.PrepareNew(); }); }},
    {"TRozConf", "default-profile", [] { return Make<TRozConf, WithFolder>([](TRozConf& f) { f.Prepare(0); }); }},
    {"TRozAttr", "list", [] { return Make<TRozAttr, WithFolder>(); }},
    {"TRozTary", "list", [] { return Make<TRozTary, WithFolder>(); }},
};

// FormsFit returns only the misfits, so an empty result passes. ADD_FAILURE does not end the test,
// so one run names every misfit and not just the first.
TEST(Forms, TextsFitAtTheDesktopFontAndOneQuarterLarger) {
  for (const FormFit& f : FormsFit(kForms)) ADD_FAILURE() << f.Describe().toStdString();
}

}  // namespace
}  // namespace orv
