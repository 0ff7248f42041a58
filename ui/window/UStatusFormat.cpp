#include "ui/window/UStatusFormat.h"

#include <cstdio>

#include "core/UConvert.h"

namespace orv {
namespace {

std::string Hex(std::uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// The text padded with blanks on the right to at least `width` characters, then one blank.
void AppendPadded(std::string& out, const std::string& s, std::size_t width) {
  out += s;
  if (s.size() < width) out.append(width - s.size(), ' ');
  out += ' ';
}

}  // namespace

std::string ByteCounterText(std::uint64_t b) {
  if (b < 1024) return std::to_string(b) + "B";
  if (b < 1048576) return FloatToStrGeneral(static_cast<double>(b) / 1024.0, 5) + "kB";
  if (b < 1073741824) return FloatToStrGeneral(static_cast<double>(b) / 1048576.0, 5) + "MB";
  return FloatToStrGeneral(static_cast<double>(b) / 1073741824.0, 5) + "GB";
}

std::string CommandCounterText(std::uint32_t n) {
  if (n < 1000) return std::to_string(n);
  if (n < 1000000) return FloatToStrGeneral(n / 1e3, 5) + "k";
  if (n < 1000000000) return FloatToStrGeneral(n / 1e6, 5) + "M";
  return FloatToStrGeneral(n / 1e9, 5) + "G";
}

std::string SampleTimeText(std::uint32_t samples) {
  const std::uint32_t s = samples / 8000;
  return ZeroPad(s / 3600, 2) + ":" + ZeroPad((s % 3600) / 60, 2) + "'" + ZeroPad(s % 60, 2) + "\"";
}

std::string ModuleListText(const std::array<std::uint32_t, 8>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

StatusColour DriveColour(std::uint8_t percent) {
  if (percent < 76) return StatusColour::Blue;
  if (percent <= 90) return StatusColour::Fuchsia;
  return StatusColour::Red;
}

StatusColour ModuleStateColour(std::uint8_t state) {
  return state == 1 || state == 4 || state == 255 ? StatusColour::Blue : StatusColour::Red;
}

bool K5LinkText(bool k5Enabled, std::int32_t state, std::string& text) {
  if (!k5Enabled) {
    text = "Zatrzymany";
    return true;
  }
  switch (state) {
    case 0: text = "Dane"; return true;
    case -1: text = "Oczekiwanie"; return true;
    case -3: text = "Błąd komunikacji"; return true;
    case -4: text = "Zatrzymany"; return true;
    case -5: text = "Inicjowanie"; return true;
    case -13: text = "Brak TAPI/CTI"; return true;
    default: return false;
  }
}

bool SqlStateText(std::uint8_t state, std::string& text) {
  switch (state) {
    case 0: text = "Rozłączony"; return true;
    case 1: text = "Łączenie"; return true;
    case 2: text = "Połączony"; return true;
    case 200: text = "Błąd bazy danych"; return true;
    case 255: text = "Błąd połączenia"; return true;
    default: return false;
  }
}

std::string P7LineStateText(std::uint8_t v) {
  if ((v & 0x80) != 0 && (v & 0x70) == 0) return "Dzwonienie";
  if ((v & 0x0F) != 0) return "Temporyzacja";
  switch (v & 0x70) {
    case 0x10: return "Biegunowość A";
    case 0x20: return "Biegunowość B";
    case 0x50: return "Zmiana Pol.A";
    case 0x60: return "Zmiana Pol.B";
    default: return "Brak prądu";
  }
}

std::string K5LineStateText(std::uint8_t v) {
  switch (v) {
    case 1: return "Biegunowość A";
    case 2: return "Biegunowość B";
    case 3: return "Dzwonienie";
    case 5: return "Zmiana Pol.A";
    case 6: return "Zmiana Pol.B";
    default: return "Brak prądu";
  }
}

std::string ScriptStateText(bool running, bool error, std::int32_t pc) {
  std::string s = running ? "R " : "_ ";
  s += error ? "E " : "_ ";
  s += running ? ZeroPad(pc, 3) + " " : "000 ";
  return s;
}

std::string ModuleSyncText(const std::array<ModuleSync, 8>& m) {
  std::string out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) out += ',';
    out += Hex(m[i].linkState, 2) + Hex(m[i].txSync, 2);
  }
  return out;
}

std::string ModuleSyncHint(const std::array<ModuleSync, 8>& m) {
  std::string out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) out += ',';
    const std::uint8_t ls = m[i].linkState;
    if (m[i].kind == 'P') {
      out += ls != 0 ? "RX_No_Sync " : "RX_Sync_OK ";
      out += m[i].txSync != 0 ? "TX_No_Sync " : "TX_Sync_OK ";
    } else if (m[i].kind == 'V') {
      if (ls & 0x01) {
        if (!(ls & 0x04)) out += "RX_Link ";
        else out += (ls & 0x10) ? "RX_Link_100Mbs " : "RX_Link_10Mbs ";
      }
      if (ls & 0x02) {
        if (!(ls & 0x08)) out += "TX_Link ";
        else out += (ls & 0x20) ? "TX_Link_100Mbs " : "TX_Link_10Mbs ";
      }
      out += (ls & 0x80) ? "Run " : "Stop ";
    }
  }
  return out;
}

bool ChannelInTrace(int c, int t, std::uint8_t moduleKindOfC) {
  if (t == 0) return false;
  if (moduleKindOfC == 'P' && (c - 1) / 32 == (t - 1) / 32) return true;
  return c == t || c == t + 1;
}

std::string PairingText(std::uint8_t mode, int channel, const std::string& number,
                        std::uint8_t k5Line, const std::string& ctiLine) {
  switch (mode) {
    case 0: return number.empty() ? " Kanał " + ZeroPad(channel, 3) : " " + number;
    case 1: return " powiązanie_z_portem_K5@ " + ZeroPad(k5Line + 1, 3);
    case 2: return " powiązanie_z_numerem " + number;
    case 3: return " powiązanie_z_portem_TAPI/CTI " + ctiLine;
    case 4: return " powiązanie_z_numerem " + number + " i " + ctiLine;
    case 5: return " powiązanie_z_kanałem_D";
    case 6: {
      std::string s = " powiązanie K5@=" + ZeroPad(k5Line + 1, 3) + " ";
      if (!number.empty()) s += " Nr=" + number + " ";
      if (!ctiLine.empty()) s += " Lm=" + ctiLine;
      return s;
    }
    case 7: return " powiązanie_z_kanałem_B";
    case 8: return " powiązanie_z_nr_wewn. VoIP";
    case 9: return " powiązanie_z_nr_wybr._lub_clip_VoIP";
    default: return {};
  }
}

std::string CtiInfoText(std::uint8_t mode, const std::string& number, const std::string& ctiLine) {
  switch (mode) {
    case 2: return "Nr = " + number;
    case 3: return "Lm = " + ctiLine;
    case 6:
      if (!number.empty() && !ctiLine.empty()) return "Nr = " + number + " i Lm = " + ctiLine;
      if (!number.empty()) return "Nr = " + number;
      if (!ctiLine.empty()) return "Lm = " + ctiLine;
      return "---";
    default: return "---";
  }
}

std::string CrmLineText(const CrmState& s) {
  std::string out = s.direction == 1 ? "<- " : s.direction == 2 ? "-> " : "   ";
  AppendPadded(out, s.number, 16);
  out += s.active ? "Aktywny " : "        ";
  out += s.ringing ? (s.active ? "Dzwonił " : "Dzwoni  ") : "        ";
  out += s.connected ? "Połączenie " : "           ";
  out += s.active || s.ringing || s.connected ? FormatTimeHMS(s.sinceChange) + " " : "         ";
  switch (s.lookup) {
    case -3: out += "Brak"; break;
    case -2: out += "Zapytanie"; break;
    case -1: out += "Wyszukać"; break;
    case 0: out += "        "; break;
    default: out += "Id=" + std::to_string(s.lookup); break;
  }
  return out;
}

std::string TypHintText(const CallHintData& d) {
  std::string s = "CH=" + std::to_string(d.bChannel);
  if (d.tei != 255) s += " TEI=" + std::to_string(d.tei);
  if (d.crv != 65535) s += " CRV=" + std::to_string(d.crv);
  s += d.incoming ? " <IN>" : " OUT";
  if (!d.called.empty()) s += " Called=" + d.called;
  if (!d.calling.empty()) s += " Calling=" + d.calling;
  if (!d.connected.empty()) s += " Connected=" + d.connected;
  if (d.isConnected) s += " CONNECT";
  return s;
}

LcdLayout LcdLayoutFor(std::uint8_t model, int row) {
  const int base = 25 * (row - 1);
  switch (model) {
    case 255: return {true, "Systemowy", base + 60, 16, 112, 9};
    case 0: return {true, "KX-T7235X lub KX-T7436", base + 57, 24, 121, 7};
    case 1: return {true, "KX-T7230X", base + 57, 24, 81, 7};
    case 3: return {true, "KX-T7433 lub KX-T7565", base + 57, 24, 82, 7};
    case 4: return {true, "KX-T7250X", base + 60, 1, 120, 9};
    default: return {false, "", 0, 0, 0, 0};
  }
}

std::string LcdText(std::uint8_t model, const std::array<std::string, 6>& lines) {
  // Characters 9-24 of a line: the 16 characters from the ninth (bytes: the display is ASCII).
  auto middle = [](const std::string& l) { return l.size() > 8 ? l.substr(8, 16) : std::string(); };
  switch (model) {
    case 255: return lines[0];
    case 0: {
      std::string s = lines[0];
      for (std::size_t i = 1; i < 6; ++i) s += "\r" + lines[i];
      return s;
    }
    case 1: return middle(lines[0]) + "\r" + middle(lines[1]);
    case 3: return middle(lines[0]) + "\r" + middle(lines[1]) + "\r" + middle(lines[2]);
    default: return {};
  }
}

std::string PhoneStateText(const PhoneStateData& p) {
  std::string s = Hex(p.state[0], 2) + " " + Hex(p.state[1], 2) + " ";
  for (std::uint8_t k : p.keys) s += Hex(k, 1) + " ";
  s += Hex(p.intercom, 1) + " ";
  s += Hex(p.ring, 2) + " ";
  for (std::uint8_t v : {p.spPhone, p.autoAnswer, p.autoDial, p.fwdDnd, p.conf, p.message})
    s += Hex(v, 1) + " ";
  return s;
}

}  // namespace orv
