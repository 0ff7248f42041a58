// A test CTI plug-in: a shared object with the 16 entry points of the server's CTI plug-in ABI,
// written from the ABI's description alone (its records are declared here again, apart from the
// server's), so a layout mistake on either side shows.
//
// It is scripted through TestCtiCommand (the tests reach it with dlopen of the same file), or by
// hand through the lines of "TestCti.txt" in the current folder, read at each CTIConnect. Every
// call is written to a call log that TestCtiLog hands out.
//
// Commands (one a line, fields separated by blanks, "-" for an empty text):
//   reset
//   ext NAME [hook=0|1] [ring=0|1] [conn=0|1] [numb=X] [ddi=X] [connid=X] [ctiid=N] [calls=N]
//       [time=DAYS]            the state of an extension (mode 0 answers with it)
//   line NAME ...               the same for a trunk line
//   queue ext NAME | queue line NAME   a change to deliver in mode 1 (the current state)
//   queue ext again | queue line again  one "ask again" answer (1)
//   conn MODE NAME state=N start=DAYS [ext1=NAME:CONNID] [ext2=..] [co1=..] [co2=..]
//                               the answer to a connection query
//   result ENTRY N [N ...]      the results of the next calls of CTIConnect, CTIProcess,
//                               CTIDisconnect, CTISetup, CTISetAbState (ENTRY = connect, process,
//                               disconnect, setup, setab); after the last, 0
//   debug TEXT                  the debug text (the rest of the line)
//   roz BYTE | smdr BYTE        a call record of 512 times that byte, to deliver once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 1)
struct PStr16 {
  unsigned char n;
  char s[16];
};
struct PStr31 {
  unsigned char n;
  char s[31];
};
struct PStr255 {
  unsigned char n;
  char s[255];
};
struct AbInfo {  // 117 bytes
  PStr16 abNr;
  PStr16 connId;
  std::int32_t ctiId;
  unsigned char calls, future1;
  std::uint16_t future2;
  unsigned char onHook, onRing, onConn;
  PStr31 numb;
  PStr31 ddi;
  double onTime;
};
struct LmInfo {  // 77 bytes: the extension record up to the number
  PStr16 abNr;
  PStr16 connId;
  std::int32_t ctiId;
  unsigned char calls, future1;
  std::uint16_t future2;
  unsigned char onHook, onRing, onConn;
  PStr31 numb;
};
struct CnInfo {  // 422 bytes
  unsigned char head[25];
  double start;
  unsigned char state;
  AbInfo ext1, ext2;
  LmInfo co1, co2;
};
#pragma pack(pop)
static_assert(sizeof(AbInfo) == 117 && sizeof(LmInfo) == 77 && sizeof(CnInfo) == 422);

struct Party {
  std::string name, connId, numb, ddi;
  int hook = 0, ring = 0, conn = 0, ctiId = 0, calls = 0;
  double time = 0;
};

struct Answer {
  int state = 0;
  double start = 0;
  Party parts[4];  // ext1, ext2, co1, co2
};

struct State {
  std::mutex m;
  std::map<std::string, Party> ext, line;
  std::vector<std::string> extOrder;
  std::deque<Party> extQueue, lineQueue;  // a party with name "\x01" is an "ask again"
  std::map<std::string, Answer> conns;   // key: mode + " " + name
  std::map<std::string, std::deque<int>> results;
  std::string debug;
  std::deque<int> roz, smdr;
  std::string log;
};

State& S() {
  static State s;
  return s;
}

std::string Text(const unsigned char* p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}
template <class P>
void Put(P& dst, const std::string& v) {
  const std::size_t n = v.size() < sizeof dst.s ? v.size() : sizeof dst.s;
  dst.n = static_cast<unsigned char>(n);
  std::memcpy(dst.s, v.data(), n);
}
std::string Shown(const std::string& v) { return v.empty() ? "-" : v; }

void Log(const std::string& line) { S().log += line + "\n"; }

int NextResult(const std::string& entry) {
  auto& q = S().results[entry];
  if (q.empty()) return 0;
  const int r = q.front();
  q.pop_front();
  return r;
}

// The fields the extension and the line records share.
template <class Info>
void FillParty(Info& x, const Party& p) {
  std::memset(&x, 0, sizeof x);
  Put(x.abNr, p.name);
  Put(x.connId, p.connId);
  x.ctiId = p.ctiId;
  x.calls = static_cast<unsigned char>(p.calls);
  x.onHook = static_cast<unsigned char>(p.hook);
  x.onRing = static_cast<unsigned char>(p.ring);
  x.onConn = static_cast<unsigned char>(p.conn);
  Put(x.numb, p.numb);
}
void Fill(AbInfo& a, const Party& p) {
  FillParty(a, p);
  Put(a.ddi, p.ddi);
  a.onTime = p.time;
}
void Fill(LmInfo& l, const Party& p) { FillParty(l, p); }

// CTIGetAbState and CTIGetLmState: mode 1 takes the next queued change, mode 0 the named state.
template <class Info>
std::int32_t StateQuery(const char* entry, unsigned char* name, void* info, std::uint8_t mode,
                        std::deque<Party>& queue, const std::map<std::string, Party>& table) {
  const std::string n = Text(name);
  Log(std::string(entry) + " " + Shown(n) + " " + std::to_string(mode));
  auto* out = static_cast<Info*>(info);
  if (mode == 1) {
    if (queue.empty()) return -1;
    const Party p = queue.front();
    queue.pop_front();
    if (p.name == "\x01") return 1;
    Fill(*out, p);
    return 0;
  }
  const auto it = table.find(n);
  if (it == table.end()) return -2;
  Fill(*out, it->second);
  return 0;
}

std::string Field(const std::string& w) {
  const auto eq = w.find('=');
  std::string v = eq == std::string::npos ? std::string() : w.substr(eq + 1);
  return v == "-" ? std::string() : v;
}

void SetParty(Party& p, std::istringstream& in) {
  std::string w;
  while (in >> w) {
    const std::string key = w.substr(0, w.find('='));
    const std::string v = Field(w);
    if (key == "hook") p.hook = std::atoi(v.c_str());
    else if (key == "ring") p.ring = std::atoi(v.c_str());
    else if (key == "conn") p.conn = std::atoi(v.c_str());
    else if (key == "numb") p.numb = v;
    else if (key == "ddi") p.ddi = v;
    else if (key == "connid") p.connId = v;
    else if (key == "ctiid") p.ctiId = std::atoi(v.c_str());
    else if (key == "calls") p.calls = std::atoi(v.c_str());
    else if (key == "time") p.time = std::atof(v.c_str());
  }
}

void Command(const std::string& text) {
  State& s = S();
  std::istringstream in(text);
  std::string cmd;
  in >> cmd;
  if (cmd == "reset") {
    s.ext.clear(), s.line.clear(), s.extOrder.clear(), s.extQueue.clear(), s.lineQueue.clear();
    s.conns.clear(), s.results.clear(), s.debug.clear(), s.roz.clear(), s.smdr.clear();
    s.log.clear();
  } else if (cmd == "ext" || cmd == "line") {
    std::string name;
    in >> name;
    auto& table = cmd == "ext" ? s.ext : s.line;
    if (cmd == "ext" && !table.count(name)) s.extOrder.push_back(name);
    Party& p = table[name];
    p.name = name;
    SetParty(p, in);
  } else if (cmd == "queue") {
    std::string kind, name;
    in >> kind >> name;
    auto& q = kind == "ext" ? s.extQueue : s.lineQueue;
    auto& table = kind == "ext" ? s.ext : s.line;
    Party p;
    if (name == "again") p.name = "\x01";
    else p = table[name];
    q.push_back(p);
  } else if (cmd == "conn") {
    std::string mode, name, w;
    in >> mode >> name;
    if (name == "-") name.clear();
    Answer a;
    while (in >> w) {
      const std::string key = w.substr(0, w.find('='));
      const std::string v = Field(w);
      const auto colon = v.find(':');
      Party p;
      p.name = v.substr(0, colon);
      if (colon != std::string::npos) p.connId = v.substr(colon + 1);
      if (key == "state") a.state = std::atoi(v.c_str());
      else if (key == "start") a.start = std::atof(v.c_str());
      else if (key == "ext1") a.parts[0] = p;
      else if (key == "ext2") a.parts[1] = p;
      else if (key == "co1") a.parts[2] = p;
      else if (key == "co2") a.parts[3] = p;
    }
    s.conns[mode + " " + name] = a;
  } else if (cmd == "result") {
    std::string entry;
    int r;
    in >> entry;
    while (in >> r) s.results[entry].push_back(r);
  } else if (cmd == "debug") {
    std::getline(in, s.debug);
    if (!s.debug.empty() && s.debug[0] == ' ') s.debug.erase(0, 1);
  } else if (cmd == "roz" || cmd == "smdr") {
    int b;
    in >> b;
    (cmd == "roz" ? s.roz : s.smdr).push_back(b);
  }
}

int DeliverRecord(std::deque<int>& q, std::uint8_t* rec) {
  if (q.empty()) return -1;
  std::memset(rec, q.front(), 512);
  q.pop_front();
  return 0;
}

}  // namespace

extern "C" {

void TestCtiCommand(const char* line) {
  std::lock_guard g(S().m);
  Command(line);
}

// Copies the call log (lines ended by LF) into out, null-terminated; returns its full length.
int TestCtiLog(char* out, int size) {
  std::lock_guard g(S().m);
  const std::string& l = S().log;
  if (out && size > 0) {
    const std::size_t n = l.size() < static_cast<std::size_t>(size - 1) ? l.size() : size - 1;
    std::memcpy(out, l.data(), n);
    out[n] = '\0';
  }
  return static_cast<int>(l.size());
}

std::int32_t CTISetup(std::uint8_t com, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop,
                      std::uint32_t speed, unsigned char* host, std::uint16_t port,
                      std::uint8_t opt1, std::uint8_t opt2, unsigned char* exts,
                      unsigned char* trunks) {
  std::lock_guard g(S().m);
  Log("CTISetup " + std::to_string(com) + " " + std::to_string(bits) + " " +
      std::to_string(parity) + " " + std::to_string(stop) + " " + std::to_string(speed) + " " +
      Shown(Text(host)) + " " + std::to_string(port) + " " + std::to_string(opt1) + " " +
      std::to_string(opt2) + " " + Shown(Text(exts)) + " " + Shown(Text(trunks)));
  return NextResult("setup");
}

std::int32_t CTIConnect() {
  std::lock_guard g(S().m);
  std::ifstream f("TestCti.txt");
  for (std::string line; std::getline(f, line);)
    if (!line.empty() && line[0] != '#') Command(line);
  Log("CTIConnect");
  return NextResult("connect");
}

std::int32_t CTIProcess() {
  std::lock_guard g(S().m);
  Log("CTIProcess");
  return NextResult("process");
}

std::int32_t CTIDisconnect() {
  std::lock_guard g(S().m);
  Log("CTIDisconnect");
  return NextResult("disconnect");
}

std::int32_t CTIAbout() {
  std::lock_guard g(S().m);
  Log("CTIAbout");
  return 0;
}

std::int32_t CTIGetAbState(unsigned char* name, void* info, std::uint8_t mode) {
  std::lock_guard g(S().m);
  return StateQuery<AbInfo>("CTIGetAbState", name, info, mode, S().extQueue, S().ext);
}

std::int32_t CTIGetLmState(unsigned char* name, void* info, std::uint8_t mode) {
  std::lock_guard g(S().m);
  return StateQuery<LmInfo>("CTIGetLmState", name, info, mode, S().lineQueue, S().line);
}

std::int32_t CTISetAbState(unsigned char* name, unsigned char* data, std::uint8_t code) {
  std::lock_guard g(S().m);
  Log("CTISetAbState " + Shown(Text(name)) + " " + Shown(Text(data)) + " " + std::to_string(code));
  return NextResult("setab");
}

std::int32_t CTISetLmState(unsigned char* name, unsigned char* data, std::uint8_t code) {
  std::lock_guard g(S().m);
  Log("CTISetLmState " + Shown(Text(name)) + " " + Shown(Text(data)) + " " + std::to_string(code));
  return 0;
}

std::int32_t CTIGetCnState(unsigned char* name, void* info, std::uint8_t mode) {
  std::lock_guard g(S().m);
  const std::string n = Text(name);
  Log("CTIGetCnState " + Shown(n) + " " + std::to_string(mode));
  const auto it = S().conns.find(std::to_string(mode) + " " + n);
  if (it == S().conns.end()) return -3;
  auto* c = static_cast<CnInfo*>(info);
  std::memset(c, 0, sizeof *c);
  c->start = it->second.start;
  c->state = static_cast<unsigned char>(it->second.state);
  Fill(c->ext1, it->second.parts[0]);
  Fill(c->ext2, it->second.parts[1]);
  Fill(c->co1, it->second.parts[2]);
  Fill(c->co2, it->second.parts[3]);
  return 0;
}

std::int32_t CTIGetAbList(void* first, std::int32_t highIndex) {
  std::lock_guard g(S().m);
  Log("CTIGetAbList " + std::to_string(highIndex));
  auto* slots = static_cast<AbInfo*>(first);
  std::int32_t n = 0;
  for (const std::string& name : S().extOrder) {
    if (n > highIndex) break;
    Fill(slots[n++], S().ext[name]);
  }
  return n;
}

std::int32_t CTIGetLmList(void* first, std::int32_t highIndex) {
  std::lock_guard g(S().m);
  Log("CTIGetLmList " + std::to_string(highIndex));
  (void)first;
  return 0;
}

std::int32_t CTIGetNewRoz(std::uint8_t* record) {
  std::lock_guard g(S().m);
  Log("CTIGetNewRoz");
  return DeliverRecord(S().roz, record);
}

std::int32_t CTIGetNewSmdr(std::uint8_t* record) {
  std::lock_guard g(S().m);
  Log("CTIGetNewSmdr");
  return DeliverRecord(S().smdr, record);
}

std::int32_t CTIGetDebug(char* buffer, std::int32_t argument, std::int32_t size) {
  std::lock_guard g(S().m);
  Log("CTIGetDebug " + std::to_string(argument) + " " + std::to_string(size));
  const std::string& d = S().debug;
  const std::int32_t n = static_cast<std::int32_t>(d.size()) < size ? static_cast<std::int32_t>(d.size()) : size;
  std::memcpy(buffer, d.data(), static_cast<std::size_t>(n));
  return n;
}

std::int32_t CTIGetConTrc(char* buffer, std::int32_t argument, std::int32_t size) {
  std::lock_guard g(S().m);
  Log("CTIGetConTrc " + std::to_string(argument) + " " + std::to_string(size));
  (void)buffer;
  return 0;
}

}  // extern "C"
