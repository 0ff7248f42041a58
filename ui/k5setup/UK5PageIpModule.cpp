// The IP module page (page 6): the network module's settings and the IP PBX link of the device
// image; and the detection behind "Szukaj" of the network connection, which falls back on the
// finder of older modules (UK5Netw.h).
//
// Node tags: section 0 the module, 1 the IP PBX; item 0 is the root of its section.
#include <QLineEdit>

#include "core/UConvert.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Locked.h"
#include "server/UChannelOperations.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5Netw.h"

namespace orv {
namespace {

constexpr std::uint8_t kSecModule = 0;
constexpr std::uint8_t kSecPbx = 1;
constexpr std::uint8_t kItemPbxPassword = 5;
constexpr std::int64_t kPortMax = 65535;

const char* const kPbxProtocols[] = {"Wyłączony", "Panasonic KX-TD(A)(E)"};
constexpr TK5List kPbxProtocolList{kPbxProtocols, 1};
const char* const kYesNo[] = {"Nie", "Tak"};

std::string Utf8Of(const QString& text) { return FromAnsi(ToAnsi(Ss(text))); }

using TextGet = std::string (*)(std::uint8_t);
using TextSet = bool (*)(std::uint8_t, const std::string&);
using PortGet = std::uint16_t (*)(std::uint8_t);
using PortSet = bool (*)(std::uint8_t, std::uint16_t);

template <TextGet G>
QString Text(TK5Page& p, std::uint8_t) { return Qs(G(p.Instance())); }
// The module's addresses are not its own while DHCP gives them.
template <TextGet G>
QString Address(TK5Page& p, std::uint8_t) {
  return K5GetIpDhcp(p.Instance()) != 0 ? QStringLiteral("--") : Qs(G(p.Instance()));
}
template <TextSet S>
void TextStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) { (void)S(p.Instance(), Utf8Of(v.text)); }

template <PortGet G>
QString Port(TK5Page& p, std::uint8_t) { return QString::number(G(p.Instance())); }
// A port that does not fit 16 bits is refused with the range box rather than wrapped.
template <PortSet S>
void PortStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  const std::int64_t n = StrToInt64Val(Ss(v.text));
  if (!InRangeOrBox(n, 0, kPortMax)) return;
  (void)S(p.Instance(), static_cast<std::uint16_t>(n));
}

QString ProgramText(TK5Page& p, std::uint8_t) {
  return K5GetIpProgram(p.Instance())
             ? QStringLiteral("Konfiguracja aktywna (oczekuje na połączenie K5AT z Z5ER)")
             : QStringLiteral("Nieaktywne");
}
int ProgramValue(TK5Page& p, std::uint8_t) { return K5GetIpProgram(p.Instance()) ? 1 : 0; }
void ProgramStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  (void)K5SetIpProgram(p.Instance(), v.checked ? 1 : 0);
}
QString DhcpText(TK5Page& p, std::uint8_t) {
  return QString::fromUtf8(kYesNo[K5GetIpDhcp(p.Instance()) != 0 ? 1 : 0]);
}
int DhcpValue(TK5Page& p, std::uint8_t) { return K5GetIpDhcp(p.Instance()); }
void DhcpStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  (void)K5SetIpDhcp(p.Instance(), v.checked ? 1 : 0);
}

QString ProtocolText(TK5Page& p, std::uint8_t) { return K5ListText(kPbxProtocolList, K5GetIpPbxProtocol(p.Instance())); }
int ProtocolValue(TK5Page& p, std::uint8_t) { return K5GetIpPbxProtocol(p.Instance()); }
void ProtocolStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  if (v.index >= 0 && v.index <= kPbxProtocolList.high)
    (void)K5SetIpPbxProtocol(p.Instance(), static_cast<std::uint8_t>(v.index));
}

QString PasswordText(TK5Page& p, std::uint8_t) {
  return QString(static_cast<int>(Qs(K5GetIpPbxPassword(p.Instance())).size()), QLatin1Char('*'));
}

using E = TK5EditorKind;
using F = TK5KeyFilter;

#define ORV_ADDRESS_ROW(item, label, get, set) \
  {kSecModule, item, label, E::Edit, 121, 15, F::EnterOnly, {}, &Address<get>, &Text<get>, nullptr, &TextStore<set>}
#define ORV_PORT_ROW(sec, item, label, get, set) \
  {sec, item, label, E::Edit, 41, 5, F::EnterOnly, {}, &Port<get>, &Port<get>, nullptr, &PortStore<set>}

const TK5Item kItems[] = {
    {kSecModule, 1, "Zaprogramuj Z5ER  : ", E::Check, 0, 0, F::EnterOnly, {}, &ProgramText, nullptr,
     &ProgramValue, &ProgramStore},
    {kSecModule, 2, "Adres MAC         : ", E::Edit, 137, 17, F::EnterOnly, {}, &Text<K5GetIpMac>,
     &Text<K5GetIpMac>, nullptr, &TextStore<K5SetIpMac>},
    ORV_ADDRESS_ROW(3, "Numer IP          : ", K5GetIpAddress, K5SetIpAddress),
    ORV_ADDRESS_ROW(4, "Maska podsieci    : ", K5GetIpMask, K5SetIpMask),
    ORV_ADDRESS_ROW(5, "Brama domyślna    : ", K5GetIpGateway, K5SetIpGateway),
    ORV_ADDRESS_ROW(6, "Serwer DNS 1      : ", K5GetIpDns1, K5SetIpDns1),
    ORV_ADDRESS_ROW(7, "Serwer DNS 2      : ", K5GetIpDns2, K5SetIpDns2),
    {kSecModule, 8, "Nazwa sieciowa    : ", E::Edit, 121, 15, F::EnterOnly, {}, &Text<K5GetIpName>,
     &Text<K5GetIpName>, nullptr, &TextStore<K5SetIpName>},
    {kSecModule, 9, "Pobierz IP z DHCP : ", E::Check, 0, 0, F::EnterOnly, {}, &DhcpText, nullptr,
     &DhcpValue, &DhcpStore},
    ORV_PORT_ROW(kSecModule, 10, "Port TCP ( K5@ )  : ", K5GetIpTcpPort, K5SetIpTcpPort),
    ORV_PORT_ROW(kSecModule, 11, "Port UDP          : ", K5GetIpUdpPort, K5SetIpUdpPort),
    ORV_PORT_ROW(kSecModule, 12, "Port HTTP         : ", K5GetIpHttpPort, K5SetIpHttpPort),
    {kSecPbx, 1, "Protokół : ", E::Combo, 201, 0, F::EnterOnly, kPbxProtocolList, &ProtocolText,
     nullptr, &ProtocolValue, &ProtocolStore},
    {kSecPbx, 2, "Numer IP : ", E::Edit, 121, 15, F::EnterOnly, {}, &Text<K5GetIpPbxAddress>,
     &Text<K5GetIpPbxAddress>, nullptr, &TextStore<K5SetIpPbxAddress>},
    ORV_PORT_ROW(kSecPbx, 3, "Port     : ", K5GetIpPbxPort, K5SetIpPbxPort),
    {kSecPbx, 4, "Login    : ", E::Edit, 121, 15, F::EnterOnly, {}, &Text<K5GetIpPbxLogin>,
     &Text<K5GetIpPbxLogin>, nullptr, &TextStore<K5SetIpPbxLogin>},
    {kSecPbx, kItemPbxPassword, "Hasło    : ", E::Edit, 121, 15, F::EnterOnly, {}, &PasswordText,
     &Text<K5GetIpPbxPassword>, nullptr, &TextStore<K5SetIpPbxPassword>},
};

#undef ORV_ADDRESS_ROW
#undef ORV_PORT_ROW

class TK5IpModulePage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageIpModule; }
  std::uint8_t CommitKind() const override { return kK5CommitIpModule; }
  std::span<const TK5Item> Items() const override { return kItems; }
  // 140 and 76 pixels: the labels' 20 and 11 characters.
  int EditorColumn(std::uint8_t a) const override { return a == kSecPbx ? 11 : 20; }

  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    int roots[2];
    for (std::uint8_t a : {kSecModule, kSecPbx}) {
      roots[a] = nodes.Add(-1, a == kSecPbx ? QStringLiteral("IP PBX") : QStringLiteral("Moduł IP"),
                           PackNodeTag(a, 0, 0));
      for (const TK5Item& row : kItems)
        if (row.group == a) nodes.Add(roots[a], QString::fromUtf8(row.label), PackNodeTag(a, 0, row.field));
    }
    nodes.EndUpdate();
    for (const int r : roots) Dialog().TreeView1->expand(nodes.IndexOf(r));
  }

  void Launch(int node) override {
    TK5Page::Launch(node);
    const TK5NodeTag t = UnpackNodeTag(Dialog().TreeNodes->Tag(node));
    if (Dialog().Edit != nullptr && t.a == kSecPbx && t.c == kItemPbxPassword)
      Dialog().Edit->setEchoMode(QLineEdit::Password);
  }
};

QString RemoveSpaces(QString s) { return s.remove(QLatin1Char(' ')); }

}  // namespace

std::unique_ptr<TK5Page> MakeK5IpModulePage(TK5Inst& dlg) {
  return std::make_unique<TK5IpModulePage>(dlg);
}

// BitBtn6Click: the module asked over HTTP first; older modules only answer the finder's
// broadcast.
void K5FindIpModule(TK5Inst& dlg) {
  const std::uint8_t inst = dlg.Prof;
  dlg.SetStatusText(QStringLiteral("Wykrywam moduł Z5ER"));
  Z5ErModuleInfo info{};
  bool found;
  {
    TK5Inst::TExchangeGuard g(dlg);
    dlg.SetCursorKind(Qt::WaitCursor);
    found = LockedK5Connect(inst, true, &info);
  }
  if (found) {
    dlg.NetAddress->setText(Qs(info.Address.Get()));
    dlg.NetPort->setText(RemoveSpaces(Qs(info.Port.Get())));
    dlg.NetworkChanged(true, true);
    dlg.SetStatusText(QString());
    NotifyK5SettingsChanged();
    (void)ShowTimedBox(Qs(info.Text.Get()), QStringLiteral("Informacja"), kMbOk | kMbIconInformation, 30000, kIdOk);
    return;
  }
  dlg.SetStatusText(QString());
  (void)dlg.Box(QStringLiteral("Moduł Z5ER nie został odnaleziony, proszę sprawdzić ustawienia zapory "
                               "sieciowej. Teraz spróbuję wykryć starszą wersję modułu."),
                "Informacja", kMbIconInformation);
  (void)LockedK5UdpCreate();
  {
    TK5Netw finder(&dlg);
    if (finder.ShowProfil(inst) == QDialog::Accepted) {
      std::string host;
      std::uint16_t port = 0;
      (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) {
        host = r.NetAddress.Get();
        port = r.NetPort;
      });
      dlg.NetAddress->setText(Qs(host));
      dlg.NetPort->setText(QString::number(port));
    }
  }
  (void)LockedK5UdpFree();
}

}  // namespace orv
