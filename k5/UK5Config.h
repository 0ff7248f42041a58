#pragma once
// Field accessors of a K5 recorder's configuration image (TKonfig.RBuf of an instance record):
// the port table, the SMDR line, the recorder options and alarm thresholds, the extension
// modules, the memory card, the recorder's modem, the IP exchange link and the IP network module.
//
// The image is the recorder's own memory and big-endian; its fields are one table of rows below,
// each with its byte order and bit mask, giving the accessors and a descriptor per field
// (k5image::kPortOutgoing, ...). Every accessor takes the instance (0-8) first; an instance,
// module, block or offset out of range is refused: getters give 0 or an empty text, setters
// change nothing and return false. Each accessor copies its bytes under the table lock only.
// Texts are UTF-8 here and Windows-1250 in the image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/RecordFields.h"

namespace orv {

inline constexpr std::size_t kK5BlockSize = 32;
inline constexpr std::uint8_t kK5BlockCount = 144;
inline constexpr std::uint32_t kK5Crystal = 11059200;

// Image offsets.
inline constexpr std::uint16_t kK5PortTable = 0;            // 256 entries of 8 bytes
inline constexpr std::uint16_t kK5SmdrFormats = 2048;       // 16 formats of 128 bytes
inline constexpr std::uint16_t kK5DoubleSpeed = 4104;       // bit 1
inline constexpr std::uint16_t kK5CharSizeHigh = 4105;      // bit 2
inline constexpr std::uint16_t kK5LineMode = 4106;          // parity bits 5-4, size bits 2-1
inline constexpr std::uint16_t kK5BaudDivisor = 4107;       // 12 bits, big-endian
inline constexpr std::uint16_t kK5Pulapka = 4112;           // 8 trap characters
inline constexpr std::uint16_t kK5Synch = 4120;             // 4 sync characters
inline constexpr std::uint16_t kK5Separator = 4124;
inline constexpr std::uint16_t kK5SmdrOptions = 4125;
inline constexpr std::uint16_t kK5SignalOptions = 4126;
inline constexpr std::uint16_t kK5RecOptions = 4127;
inline constexpr std::uint16_t kK5BufferAlarm = 4128;       // 32-bit big-endian
inline constexpr std::uint16_t kK5NoRecordAlarm = 4132;     // 32-bit big-endian
inline constexpr std::uint16_t kK5ExtModules = 4160;        // 16 entries of 4 bytes
inline constexpr std::uint16_t kK5CardState = 4224;
inline constexpr std::uint16_t kK5CardSize = 4240;          // 24-bit big-endian
inline constexpr std::uint16_t kK5ModemReset = 4256;
inline constexpr std::uint16_t kK5ModemInit = 4272;
inline constexpr std::uint16_t kK5ModemAnswer = 4288;
inline constexpr std::uint16_t kK5ModemDial = 4304;
inline constexpr std::uint16_t kK5ModemFlags = 4320;        // bit 7 call-back, bit 6 auto dial
inline constexpr std::uint16_t kK5ModemAutoDialHours = 4321;
inline constexpr std::uint16_t kK5ModemMaxMinutes = 4322;
inline constexpr std::uint16_t kK5ModemPassword = 4328;     // 8 bytes
inline constexpr std::uint16_t kK5ModemCallBackNumber = 4336;
inline constexpr std::uint16_t kK5IpPbxProtocol = 4480;
inline constexpr std::uint16_t kK5IpPbxAddress = 4484;
inline constexpr std::uint16_t kK5IpPbxPort = 4488;
inline constexpr std::uint16_t kK5IpPbxLogin = 4512;
inline constexpr std::uint16_t kK5IpPbxPassword = 4528;
inline constexpr std::uint16_t kK5IpProgram = 4544;
inline constexpr std::uint16_t kK5IpMac = 4546;
inline constexpr std::uint16_t kK5IpAddress = 4552;
inline constexpr std::uint16_t kK5IpMask = 4556;
inline constexpr std::uint16_t kK5IpGateway = 4560;
inline constexpr std::uint16_t kK5IpDns1 = 4564;
inline constexpr std::uint16_t kK5IpDns2 = 4568;
inline constexpr std::uint16_t kK5IpName = 4576;            // 15 characters and a zero byte
inline constexpr std::uint16_t kK5IpDhcp = 4592;
inline constexpr std::uint16_t kK5IpTcpPort = 4594;
inline constexpr std::uint16_t kK5IpUdpPort = 4596;
inline constexpr std::uint16_t kK5IpHttpPort = 4598;

// Whole 32-byte blocks, for the command layer's transfers; block 0-143.
[[nodiscard]] bool K5ReadImageBlock(std::uint8_t inst, std::uint8_t block, std::uint8_t* out32);
[[nodiscard]] bool K5WriteImageBlock(std::uint8_t inst, std::uint8_t block,
                                     const std::uint8_t* in32);

// ---- The fields, described once -----------------------------------------------------------------
//
// One row per field: its kind, its accessors' name after K5Get and K5Set, where it lies, and the
// kind's columns: the bit mask of a flag or a bit field, the byte count of a big-endian number or a
// text, which element the accessors take (ONE, PORT 0-255 of 8 bytes, SYNCH 0-3 and TRAP 0-7 with
// the number masked, not refused) and how a flag's setter reads its value (ONE: 1 sets, anything
// else clears; NONZERO: anything but 0 sets; BINARY: 0 or 1, others refused with false). Each row
// gives the accessors' declarations here, their definitions (k5/UK5Config.cpp) and a descriptor
// (k5image::kPortOutgoing, ...). An OWN row's accessors are written by hand, for a field whose
// coding no column says (the baud divisor, the data-bit code, the module entries, the MAC text).
//
//   kind               name                  offset                       columns
#define ORV_K5_IMAGE(X)                                                                                 \
  /* Port table: port 0-255, every byte value is a port. */                                            \
  ORV_K5_OWN(X, PortId, kK5PortTable + 2, 6, PORT, std::string, const std::string&)                     \
  ORV_K5_OWN(X, PortMode, kK5PortTable, 1, PORT, std::uint8_t, std::uint8_t) /* reads bits 1-0, writes 2-0 */ \
  ORV_K5_FLAG(X, PortOutgoing, kK5PortTable, 0x80, PORT, ONE)                                           \
  ORV_K5_FLAG(X, PortIncoming, kK5PortTable, 0x40, PORT, ONE)                                           \
  ORV_K5_FLAG(X, PortNotConnected, kK5PortTable, 0x20, PORT, ONE)                                       \
  ORV_K5_FLAG(X, PortUnanswered, kK5PortTable, 0x10, PORT, ONE)                                         \
  ORV_K5_FLAG(X, PortKind, kK5PortTable, 0x08, PORT, ONE)                                               \
  ORV_K5_BITS(X, PortOwner, kK5PortTable + 1, 0xE0, PORT)                                               \
  ORV_K5_FLAG(X, PortZeroTime, kK5PortTable + 1, 0x10, PORT, ONE)                                       \
  ORV_K5_FLAG(X, PortZeroPulses, kK5PortTable + 1, 0x08, PORT, ONE)                                     \
  ORV_K5_FLAG(X, PortZeroCharge, kK5PortTable + 1, 0x04, PORT, ONE)                                     \
  /* SMDR line and options (block 128). */                                                             \
  ORV_K5_OWN(X, SmdrSpeed, kK5BaudDivisor, 2, ONE, std::uint32_t, std::uint32_t)                        \
  ORV_K5_OWN(X, SmdrDataBits, kK5LineMode, 1, ONE, std::uint8_t, std::uint8_t)                          \
  ORV_K5_OWN(X, SmdrParity, kK5LineMode, 1, ONE, std::uint8_t, std::uint8_t)                            \
  ORV_K5_BYTE(X, SmdrSynch, kK5Synch, SYNCH, std::uint8_t)                                              \
  ORV_K5_BYTE(X, SmdrPulapka, kK5Pulapka, TRAP, std::uint8_t)                                           \
  ORV_K5_BYTE(X, SmdrSeparator, kK5Separator, ONE, std::uint8_t)                                        \
  ORV_K5_FLAG(X, SmdrDateOrder, kK5SmdrOptions, 0x80, ONE, BINARY)                                      \
  ORV_K5_FLAG(X, SmdrHeaderTest, kK5SmdrOptions, 0x40, ONE, BINARY)                                     \
  ORV_K5_FLAG(X, PabxLinkCheck, kK5SignalOptions, 0x80, ONE, ONE)                                       \
  ORV_K5_FLAG(X, BufferBusySignal, kK5SignalOptions, 0x40, ONE, ONE)                                    \
  ORV_K5_FLAG(X, NewHeaderSignal, kK5SignalOptions, 0x20, ONE, ONE)                                     \
  ORV_K5_FLAG(X, RecK5At32, kK5RecOptions, 0x80, ONE, ONE)                                              \
  ORV_K5_FLAG(X, RecAscii, kK5RecOptions, 0x40, ONE, ONE)                                               \
  ORV_K5_FLAG(X, RecRecorderAlarms, kK5RecOptions, 0x20, ONE, ONE)                                      \
  ORV_K5_FLAG(X, RecPabxAlarms, kK5RecOptions, 0x04, ONE, ONE)                                          \
  ORV_K5_FLAG(X, RecLogins, kK5RecOptions, 0x02, ONE, ONE)                                              \
  ORV_K5_FLAG(X, RecInternalCalls, kK5RecOptions, 0x01, ONE, ONE)                                       \
  /* Alarm thresholds (block 129). */                                                                  \
  ORV_K5_BE(X, BufferAlarmLevel, kK5BufferAlarm, 4, std::uint32_t)    /* records */                     \
  ORV_K5_BE(X, NoRecordAlarmTime, kK5NoRecordAlarm, 4, std::uint32_t) /* tenths of a second */          \
  /* Extension modules: module 0-15; an entry without identifier is empty. */                          \
  ORV_K5_OWN_G(X, ExtModuleId, kK5ExtModules, 4, MODULE, std::string) /* "$ABC" */             \
  ORV_K5_OWN_G(X, ExtModuleType, kK5ExtModules, 4, MODULE, std::string)                             \
  ORV_K5_OWN_G(X, ExtModulePorts, kK5ExtModules, 4, MODULE, std::uint8_t) /* 255: empty entry */   \
  ORV_K5_OWN(X, ExtModuleRunning, kK5ExtModules, 4, MODULE, std::uint8_t, std::uint8_t) /* 1; 255 stopped; 0 empty */ \
  ORV_K5_OWN(X, ExtModuleMapFrom, kK5ExtModules, 4, MODULE, std::uint8_t, std::uint8_t) /* 255: empty entry */ \
  /* Memory card (block 132, kept by the recorder). */                                                  \
  ORV_K5_BYTE_G(X, CardState, kK5CardState)                                                              \
  ORV_K5_BE_G(X, CardCapacity, kK5CardSize, 3, std::uint32_t) /* the 24-bit size field */               \
  /* The recorder's modem: texts zero-filled to their width. */                                        \
  ORV_K5_TEXT(X, ModemResetStr, kK5ModemReset, 16)                                                       \
  ORV_K5_TEXT(X, ModemInitStr, kK5ModemInit, 16)                                                         \
  ORV_K5_TEXT(X, ModemAnswerStr, kK5ModemAnswer, 16)                                                     \
  ORV_K5_TEXT(X, ModemDialStr, kK5ModemDial, 16)                                                         \
  ORV_K5_TEXT(X, ModemPassword, kK5ModemPassword, 8)                                                     \
  ORV_K5_TEXT(X, ModemCallBackNumber, kK5ModemCallBackNumber, 16)                                        \
  ORV_K5_FLAG(X, ModemCallBack, kK5ModemFlags, 0x80, ONE, NONZERO)                                       \
  ORV_K5_FLAG(X, ModemAutoDial, kK5ModemFlags, 0x40, ONE, NONZERO)                                       \
  ORV_K5_BYTE(X, ModemAutoDialHours, kK5ModemAutoDialHours, ONE, std::uint32_t) /* low 8 bits stored */  \
  ORV_K5_BYTE(X, ModemMaxMinutes, kK5ModemMaxMinutes, ONE, std::uint32_t)       /* low 8 bits stored */  \
  /* IP exchange link. */                                                                              \
  ORV_K5_OWN(X, IpPbxProtocol, kK5IpPbxProtocol, 1, ONE, std::uint8_t, std::uint8_t) /* bit 0; the byte set whole */ \
  ORV_K5_DOTTED(X, IpPbxAddress, kK5IpPbxAddress)                                                        \
  ORV_K5_BE(X, IpPbxPort, kK5IpPbxPort, 2, std::uint16_t)                                                \
  ORV_K5_OWN(X, IpPbxLogin, kK5IpPbxLogin, 16, ONE, std::string, const std::string&) /* stored only with 1-16 characters */ \
  ORV_K5_OWN(X, IpPbxPassword, kK5IpPbxPassword, 16, ONE, std::string, const std::string&)              \
  /* IP network module. */                                                                             \
  ORV_K5_OWN(X, IpProgram, kK5IpProgram, 2, ONE, bool, std::uint8_t) /* 55 AA: on */                     \
  ORV_K5_OWN(X, IpMac, kK5IpMac, 6, ONE, std::string, const std::string&) /* "00:11:22:33:44:55" */      \
  ORV_K5_DOTTED(X, IpAddress, kK5IpAddress)                                                              \
  ORV_K5_DOTTED(X, IpMask, kK5IpMask)                                                                    \
  ORV_K5_DOTTED(X, IpGateway, kK5IpGateway)                                                              \
  ORV_K5_DOTTED(X, IpDns1, kK5IpDns1)                                                                    \
  ORV_K5_DOTTED(X, IpDns2, kK5IpDns2)                                                                    \
  ORV_K5_OWN(X, IpName, kK5IpName, 16, ONE, std::string, const std::string&) /* 15 characters, a zero byte */ \
  ORV_K5_FLAG(X, IpDhcp, kK5IpDhcp, 0x01, ONE, NONZERO)                                                  \
  ORV_K5_BE(X, IpTcpPort, kK5IpTcpPort, 2, std::uint16_t)                                                \
  ORV_K5_BE(X, IpUdpPort, kK5IpUdpPort, 2, std::uint16_t)                                                \
  ORV_K5_BE(X, IpHttpPort, kK5IpHttpPort, 2, std::uint16_t)

// The kinds, as X(Name, Kind, Offset, Bytes, Order, Mask, Element, Rule, Access, GetType, SetType);
// Access G: the field is read only.
#define ORV_K5_FLAG(X, Name, Offset, Mask, Element, Rule) \
  X(Name, Flag, Offset, 1, Byte, Mask, Element, Rule, GS, std::uint8_t, std::uint8_t)
#define ORV_K5_BITS(X, Name, Offset, Mask, Element) \
  X(Name, Bits, Offset, 1, Byte, Mask, Element, ANY, GS, std::uint8_t, std::uint8_t)
#define ORV_K5_BYTE(X, Name, Offset, Element, SetType) \
  X(Name, Number, Offset, 1, Byte, 0xFF, Element, ANY, GS, std::uint8_t, SetType)
#define ORV_K5_BYTE_G(X, Name, Offset) X(Name, Number, Offset, 1, Byte, 0xFF, ONE, ANY, G, std::uint8_t, void)
#define ORV_K5_BE(X, Name, Offset, Bytes, T) X(Name, Number, Offset, Bytes, BigEndian, 0xFF, ONE, ANY, GS, T, T)
#define ORV_K5_BE_G(X, Name, Offset, Bytes, T) X(Name, Number, Offset, Bytes, BigEndian, 0xFF, ONE, ANY, G, T, void)
#define ORV_K5_TEXT(X, Name, Offset, Width) \
  X(Name, Text, Offset, Width, Byte, 0xFF, ONE, ANY, GS, std::string, const std::string&)
#define ORV_K5_DOTTED(X, Name, Offset) \
  X(Name, Dotted, Offset, 4, Byte, 0xFF, ONE, ANY, GS, std::string, const std::string&)
#define ORV_K5_OWN(X, Name, Offset, Bytes, Element, GetType, SetType) \
  X(Name, Own, Offset, Bytes, Byte, 0xFF, Element, ANY, GS, GetType, SetType)
#define ORV_K5_OWN_G(X, Name, Offset, Bytes, Element, GetType) \
  X(Name, Own, Offset, Bytes, Byte, 0xFF, Element, ANY, G, GetType, void)

// The accessors' element parameter.
#define ORV_K5_PARAM_ONE
#define ORV_K5_PARAM_PORT , std::uint8_t port
#define ORV_K5_PARAM_MODULE , std::uint8_t m
#define ORV_K5_PARAM_SYNCH , std::uint8_t n
#define ORV_K5_PARAM_TRAP , std::uint8_t n
#define ORV_K5_ARG_ONE
#define ORV_K5_ARG_PORT , port
#define ORV_K5_ARG_MODULE , m
#define ORV_K5_ARG_SYNCH , n
#define ORV_K5_ARG_TRAP , n

#define ORV_K5_DECLARE(Name, Kind, Offset, Bytes, Order, Mask, Element, Rule, Access, GetType, SetType) \
  GetType K5Get##Name(std::uint8_t inst ORV_K5_PARAM_##Element);                                        \
  ORV_K5_DECLARE_SET_##Access(Name, ORV_K5_PARAM_##Element, SetType)
#define ORV_K5_DECLARE_SET_G(Name, Param, SetType)
#define ORV_K5_DECLARE_SET_GS(Name, Param, SetType) bool K5Set##Name(std::uint8_t inst Param, SetType v);

ORV_K5_IMAGE(ORV_K5_DECLARE)

// ---- Descriptors: k5image::kPortOutgoing, ... and their list -------------------------------------
namespace k5image {

enum class Kind : std::uint8_t {
  Flag,    // one bit: 1 or 0
  Bits,    // a number in the bits of the mask
  Number,  // a byte, or a big-endian number of Bytes bytes
  Text,    // Windows-1250, zero-filled to Bytes
  Dotted,  // four bytes as "a.b.c.d"
  Own,     // its own coding, by its hand-written accessors
};
enum class Order : std::uint8_t { Byte, BigEndian };
// The element the accessors take after the instance: none, a port 0-255 (8 bytes apart), a module
// 0-15 (4 bytes apart; others refused), a sync character 0-3 or a trap character 0-7 (masked).
enum class Element : std::uint8_t { One, Port, Module, Synch, Trap };
// How a flag's setter reads its value.
enum class Rule : std::uint8_t { Any, One, NonZero, Binary };

struct Field {
  std::string_view name;  // after K5Get and K5Set
  Kind kind;
  std::uint16_t offset;   // of element 0
  std::uint8_t bytes;
  Order order;
  std::uint8_t mask;
  Element element;
  Rule rule;
  record::Access access;  // the accessors, at Place{instance, element}
};

#define ORV_K5_DESCRIBE(Name, Kind_, Offset, Bytes, Order_, Mask, Element_, Rule_, Access, GetType, SetType) \
  inline constexpr Field k##Name{#Name,                                                                      \
                                 Kind::Kind_,                                                                \
                                 static_cast<std::uint16_t>(Offset),                                         \
                                 Bytes,                                                                      \
                                 Order::Order_,                                                              \
                                 Mask,                                                                       \
                                 ORV_K5_ELEMENT_##Element_,                                                  \
                                 ORV_K5_RULE_##Rule_,                                                        \
                                 ORV_K5_ACCESS_##Access(GetType, Name)};
#define ORV_K5_LIST(Name, ...) &k##Name,
#define ORV_K5_ELEMENT_ONE Element::One
#define ORV_K5_ELEMENT_PORT Element::Port
#define ORV_K5_ELEMENT_MODULE Element::Module
#define ORV_K5_ELEMENT_SYNCH Element::Synch
#define ORV_K5_ELEMENT_TRAP Element::Trap
#define ORV_K5_RULE_ANY Rule::Any
#define ORV_K5_RULE_ONE Rule::One
#define ORV_K5_RULE_NONZERO Rule::NonZero
#define ORV_K5_RULE_BINARY Rule::Binary
#define ORV_K5_ACCESS_G(GetType, Name) record::MakeAccess<GetType, &K5Get##Name, nullptr>()
#define ORV_K5_ACCESS_GS(GetType, Name) record::MakeAccess<GetType, &K5Get##Name, &K5Set##Name>()

ORV_K5_IMAGE(ORV_K5_DESCRIBE)
inline constexpr const Field* const kFields[] = {ORV_K5_IMAGE(ORV_K5_LIST)};

}  // namespace k5image

bool K5HasExtModules(std::uint8_t inst);
bool K5ClearExtModule(std::uint8_t inst, std::uint8_t m);

// Memory card states.
inline constexpr std::uint8_t kCardInSlot = 0x80;
inline constexpr std::uint8_t kCardFormatted = 0x40;
inline constexpr std::uint8_t kCardWritable = 0x20;
// A state above this (in the slot, formatted and writable) is a card whose space can be queried.
inline constexpr std::uint8_t kCardReadyAbove = 223;
// Capacity in MB of a card size field.
constexpr std::uint32_t K5CardCapacityMb(std::uint32_t size) { return (size >> 11) & 0x0FFF; }

// Parses dotted IPv4 text into the four bytes at an image offset. Nothing is stored unless the
// text has exactly three dots; each part keeps the low 8 bits of its leading number. False when
// nothing was stored (wrong dot count, instance out of range, offset not inside the image).
bool K5SetIpBytes(std::uint8_t inst, const std::string& dotted, std::uint16_t offset);

}  // namespace orv
