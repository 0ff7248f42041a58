// The modems page (page 5): the computer modem's command strings and the number it dials (the
// instance record's, never sent to the recorder), the recorder modem's strings and the
// connection parameters (device image); and the remote modem's dial and hang-up.
//
// Node tags: section 0 the computer modem, 1 the recorder modem, 2 the connection; item 0 is
// the group node.
#include <QLineEdit>

#include "core/UConvert.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Locked.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

constexpr std::uint8_t kSecPc = 0;
constexpr std::uint8_t kSecRecorder = 1;
constexpr std::uint8_t kSecLink = 2;
constexpr std::uint8_t kItemPassword = 2;
constexpr std::size_t kPcStringMax = 32;
constexpr std::uint8_t kDialConnect = 2;

const char* const kYesNo[] = {"Nie", "Tak"};

// The 8-bit text of an editor, cut to the field.
std::string Cut(const QString& text, std::size_t max) {
  std::string ansi = ToAnsi(Ss(text));
  if (ansi.size() > max) ansi.resize(max);
  return ansi;
}

// ---- The instance record's strings

using PcField = ShortString<32> TK5InstRec::*;

template <PcField F>
QString PcText(TK5Page& p, std::uint8_t) {
  std::string s;
  (void)UpdateK5InstRec(p.Instance(), [&](TK5InstRec& r) { s = (r.*F).Get(); });
  return Qs(s);
}
template <PcField F>
void PcStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  const std::string ansi = Cut(v.text, kPcStringMax);
  (void)UpdateK5InstRec(p.Instance(), [&](TK5InstRec& r) { (void)(r.*F).SetRaw(ansi); });
}

QString RemoteText(TK5Page& p, std::uint8_t) {
  std::string s;
  (void)UpdateK5InstRec(p.Instance(), [&](TK5InstRec& r) { s = r.RemoteModemNumber.Get(); });
  return Qs(s);
}
void RemoteStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  const std::string ansi = Cut(v.text, kPcStringMax);
  (void)UpdateK5InstRec(p.Instance(), [&](TK5InstRec& r) { (void)r.RemoteModemNumber.SetRaw(ansi); });
}

// ---- The device image's strings and flags, through their accessors

using StrGet = std::string (*)(std::uint8_t);
using StrSet = bool (*)(std::uint8_t, const std::string&);

template <StrGet G>
QString ImageText(TK5Page& p, std::uint8_t) { return Qs(G(p.Instance())); }
template <StrSet S>
void ImageStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  (void)S(p.Instance(), FromAnsi(ToAnsi(Ss(v.text))));
}

// The password never shows: one "*" for each of its characters.
QString PasswordText(TK5Page& p, std::uint8_t) {
  return QString(static_cast<int>(Qs(K5GetModemPassword(p.Instance())).size()), QLatin1Char('*'));
}

using FlagGet = std::uint8_t (*)(std::uint8_t);
using FlagSet = bool (*)(std::uint8_t, std::uint8_t);

template <FlagGet G>
QString FlagText(TK5Page& p, std::uint8_t) { return QString::fromUtf8(kYesNo[G(p.Instance()) != 0 ? 1 : 0]); }
template <FlagGet G>
int FlagValue(TK5Page& p, std::uint8_t) { return G(p.Instance()); }
template <FlagSet S>
void FlagStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) { (void)S(p.Instance(), v.checked ? 1 : 0); }

using ByteSet = bool (*)(std::uint8_t, std::uint32_t);

template <FlagGet G>
QString NumberEditText(TK5Page& p, std::uint8_t) { return QString::number(G(p.Instance())); }
QString HoursText(TK5Page& p, std::uint8_t) {
  return QString::number(K5GetModemAutoDialHours(p.Instance())) + QStringLiteral(" godz.");
}
QString MinutesText(TK5Page& p, std::uint8_t) {
  return QString::number(K5GetModemMaxMinutes(p.Instance())) + QStringLiteral(" min.");
}
// One byte: a number outside it is refused with the range box rather than wrapped.
template <ByteSet S>
void ByteStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  const std::int64_t n = StrToInt64Val(Ss(v.text));
  if (!InRangeOrBox(n, 0, 255)) return;
  (void)S(p.Instance(), static_cast<std::uint32_t>(n));
}

using E = TK5EditorKind;
using F = TK5KeyFilter;

#define ORV_PC_ROW(item, label, field) \
  {kSecPc, item, label, E::Edit, 257, 32, F::EnterOnly, {}, &PcText<field>, &PcText<field>, nullptr, &PcStore<field>}
#define ORV_REC_ROW(item, label, get, set) \
  {kSecRecorder, item, label, E::Edit, 129, 16, F::EnterOnly, {}, &ImageText<get>, &ImageText<get>, nullptr, &ImageStore<set>}

const TK5Item kItems[] = {
    ORV_PC_ROW(1, "Zerowanie modemu    : ", &TK5InstRec::PcModemReset),
    ORV_PC_ROW(2, "Inicjowanie modemu  : ", &TK5InstRec::PcModemInit),
    ORV_PC_ROW(3, "Odbieranie połączeń : ", &TK5InstRec::PcModemAnswer),
    ORV_PC_ROW(4, "Wybieranie numeru   : ", &TK5InstRec::PcModemDial),
    ORV_REC_ROW(1, "Zerowanie modemu    : ", K5GetModemResetStr, K5SetModemResetStr),
    ORV_REC_ROW(2, "Inicjowanie modemu  : ", K5GetModemInitStr, K5SetModemInitStr),
    ORV_REC_ROW(3, "Odbieranie połączeń : ", K5GetModemAnswerStr, K5SetModemAnswerStr),
    ORV_REC_ROW(4, "Wybieranie numeru   : ", K5GetModemDialStr, K5SetModemDialStr),
    {kSecLink, 1, "Numer zdalnego modemu       : ", E::Edit, 257, 32, F::EnterOnly, {}, &RemoteText,
     &RemoteText, nullptr, &RemoteStore},
    {kSecLink, kItemPassword, "Hasło dostępu               : ", E::Edit, 65, 8, F::EnterOnly, {},
     &PasswordText, &ImageText<K5GetModemPassword>, nullptr, &ImageStore<K5SetModemPassword>},
    {kSecLink, 3, "Oddzwonienie (tylko odczyt) : ", E::Check, 0, 0, F::EnterOnly, {},
     &FlagText<K5GetModemCallBack>, nullptr, &FlagValue<K5GetModemCallBack>,
     &FlagStore<K5SetModemCallBack>},
    {kSecLink, 4, "Numer do oddzwonienia       : ", E::Edit, 193, 24, F::EnterOnly, {},
     &ImageText<K5GetModemCallBackNumber>, &ImageText<K5GetModemCallBackNumber>, nullptr,
     &ImageStore<K5SetModemCallBackNumber>},
    {kSecLink, 5, "Automatyczne dzwonienie     : ", E::Check, 0, 0, F::EnterOnly, {},
     &FlagText<K5GetModemAutoDial>, nullptr, &FlagValue<K5GetModemAutoDial>,
     &FlagStore<K5SetModemAutoDial>},
    {kSecLink, 6, "Co jaki czas dzwonienie auto: ", E::Edit, 33, 3, F::SignedNumber, {}, &HoursText,
     &NumberEditText<K5GetModemAutoDialHours>, nullptr, &ByteStore<K5SetModemAutoDialHours>},
    {kSecLink, 7, "Czas połączenia MAX         : ", E::Edit, 33, 3, F::SignedNumber, {}, &MinutesText,
     &NumberEditText<K5GetModemMaxMinutes>, nullptr, &ByteStore<K5SetModemMaxMinutes>},
};

#undef ORV_PC_ROW
#undef ORV_REC_ROW

class TK5ModemsPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageModems; }
  std::uint8_t CommitKind() const override { return kK5CommitConnection; }
  std::span<const TK5Item> Items() const override { return kItems; }
  // 154 and 210 pixels: the labels' 22 and 30 characters.
  int EditorColumn(std::uint8_t a) const override { return a == kSecLink ? 30 : 22; }

  // BuildModemsTree.
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    static const char* const kGroups[] = {"Modem komputera", "Modem rejestratora", "Parametry połączenia"};
    int groups[3];
    for (std::uint8_t a = kSecPc; a <= kSecLink; ++a) {
      groups[a] = nodes.Add(-1, QString::fromUtf8(kGroups[a]), PackNodeTag(a, 0, 0));
      for (const TK5Item& row : kItems)
        if (row.group == a) nodes.Add(groups[a], QString::fromUtf8(row.label), PackNodeTag(a, 0, row.field));
    }
    nodes.EndUpdate();
    for (const int g : groups) Dialog().TreeView1->expand(nodes.IndexOf(g));
  }

  // The password's editor masks what is typed.
  void Launch(int node) override {
    TK5Page::Launch(node);
    const TK5NodeTag t = UnpackNodeTag(Dialog().TreeNodes->Tag(node));
    if (Dialog().Edit != nullptr && t.a == kSecLink && t.c == kItemPassword)
      Dialog().Edit->setEchoMode(QLineEdit::Password);
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5ModemsPage(TK5Inst& dlg) {
  return std::make_unique<TK5ModemsPage>(dlg);
}

// Image33Click: hangs up a standing connection, or dials the remote modem. Only "CONNECT"
// leaves the links open; the modem timer animates the connection from its next tick.
void K5RemoteModemClick(TK5Inst& dlg) {
  const std::uint8_t inst = dlg.Prof;
  TK5Inst::TExchangeGuard g(dlg);
  if (LockedK5ModemCarrier(inst)) {
    LockedK5CloseLinks(inst);
    return;
  }
  dlg.SetCursorKind(Qt::WaitCursor);
  dlg.SetStatusText(QStringLiteral("Łączenie ze zdalnym systemem ...  Esc - przerwij"));
  LockedK5SetModemBreak(inst, false);  // a break left from an earlier dial would end this one
  if (LockedK5ModemCommand(inst, 1) == kDialConnect) {
    dlg.ImgZdalny->SetState(1);
    dlg.ImgZdalny->setToolTip(QStringLiteral("Rozłącz połączenie ze zdalnym modemem"));
  } else {
    LockedK5CloseLinks(inst);
  }
  dlg.SetStatusText(QString());
}

}  // namespace orv
