#pragma once
// Shared records described once.
//
// Every block that threads share (the recording settings, the system status, the channel state,
// the recording state, the network users, the groups) is written down as tables of rows, one table
// per struct and one row per field, in layout order. A row names its kind (the accessors the field
// has; ATOMIC_ for a field kept in an atomic of its own), then the field:
//
//   ORV_GS(R, ChannelControlMode, std::uint8_t, [256], 10502, CHANNEL)
//   ORV_TEXT(R, RecBufferDir, ShortString<255>, , 21350, ONE)
//   ORV_GS(R, Id, std::uint16_t, , 1, SLOT, P7ModuleId)
//   ORV_ATOMIC_GSI(R, K6Frames, std::uint32_t, , 96, ONE)
//   ORV_RAW(R, Reserved24202, std::uint8_t, [240], 24202)
//
//   R        what the table is run for, passed on as it is
//   Name     the member of the packed struct
//   Type     the type of one element
//   Dims     the array bounds ([256], [8][6]), empty for a single value
//   Offset   where the member lies in its struct, as the format gives it
//   Index    how a caller numbers the elements (ORV_PARAMS_* below): ONE, CHANNEL (1-256), SLOT
//            (1-n), INDEX (0-n), CHANNEL_INDEX, CHANNEL_SLOT, SLOT_INDEX, PLAN (profile 0-n,
//            entry 0-n), PLAN_SLOT
//   Acc      optional: the accessors' name after Get, Set, Inc, Add or Or when it is not Name
//
// The kinds (ORV_DECLARE_* below): RAW (no accessors: copied whole or read by its struct), G, S,
// GS, TEXT, TEXTG, TEXTS, ADDR, BYTES for a field in the packed image under the block's lock;
// ATOMIC_RAW, ATOMIC_G, _S, _GS, _GI, _GSI, _GSA, _SA, _GSO for a field that is an atomic of its
// own, written into its place of the packed image by the whole-block copy.
//
// The table of a struct nested in an array of its record (the modules of the status block, the
// script records of the channel state) takes the array's place as its context: the accessors of
// its rows are numbered by the array's index, then by the row's own bounds.
//
// From the tables come the struct members (ORV_ROW_MEMBER), a static_assert of every offset
// (ORV_ROW_OFFSET), the accessors' declarations (ORV_ROW_DECLARE) and definitions (ORV_ROW_DEFINE),
// the atomics (ORV_ROW_LIVE) and their part of the whole-block copies (ORV_ROW_TO_IMAGE,
// ORV_ROW_FROM_IMAGE, ORV_ROW_CLEAR), and a descriptor per row (ORV_ROW_DESCRIBE: kChannelControlMode,
// the record::Field below) with the list of a record's descriptors (ORV_TABLE_LIST). The tests'
// Python readers load the same rows (tests/support/record_fields.py) and check them against the
// offsets they know.
//
// Accessors: a number out of range is refused (a getter gives 0 or an empty text, a setter changes
// nothing). A locked field is copied in or out under the block's lock and nothing else happens
// under it; texts are converted outside the lock (core/LockedText.h). An atomic field is a relaxed
// load, store or read-modify-write. A descriptor reaches a field through the same accessors, so
// code that walks fields (the windows' settings items, the copies of a channel's or a module's
// settings) keeps every one of these rules.
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <span>
#include <type_traits>

#include "core/LockedText.h"
#include "core/ShortString.h"
#include "platform/Mutex.h"

namespace orv::record {

// Where the elements of one field lie: element (first, mid, last) is at
// offset + first * stride + mid * midStride + last * size.
struct Shape {
  std::size_t offset;
  std::size_t stride;
  std::size_t outer;      // elements of the first index
  std::size_t midStride;
  std::size_t mid;        // elements of the middle index (1 when there is none)
  std::size_t inner;      // elements of the last index (1 when there is none)
  std::size_t size;       // bytes of one element
  constexpr std::size_t Count() const { return outer * mid * inner; }
  constexpr std::size_t At(std::size_t k) const {
    const std::size_t r = k / inner;
    return offset + r / mid * stride + r % mid * midStride + k % inner * size;
  }
};

// A nested struct that is itself an element of an array nested in its record (a billing profile's
// plan entries): count elements of the outer array, each holding mid elements midStride apart.
struct Grid {
  std::size_t count;
  std::size_t midStride;
  std::size_t mid;
};

// The shape of member type M at offset in its struct. A row of a record's own table (count 0) is
// numbered by its own bounds; a row of a nested table by the nested array's index (count elements
// stride apart from base), then by its own bound.
template <class M>
constexpr Shape ShapeOf(std::size_t base, std::size_t stride, Grid grid, std::size_t offset) {
  using E = std::remove_all_extents_t<M>;
  constexpr std::size_t r = std::rank_v<M>;
  static_assert(r <= 2, "a field has at most two bounds");
  if (grid.count != 0) {
    if (r > 1) throw "a nested field has at most one bound of its own";
    return {base + offset, stride, grid.count, grid.midStride, grid.mid,
            r == 1 ? std::extent_v<M, 0> : 1, sizeof(E)};
  }
  if constexpr (r == 0) return {offset, 0, 1, 0, 1, 1, sizeof(E)};
  else if constexpr (r == 1) return {offset, sizeof(E), std::extent_v<M, 0>, 0, 1, 1, sizeof(E)};
  else
    return {offset, sizeof(std::remove_extent_t<M>), std::extent_v<M, 0>, 0, 1, std::extent_v<M, 1>,
            sizeof(E)};
}
template <class M>
constexpr Shape ShapeOf(std::size_t base, std::size_t stride, std::size_t count, std::size_t offset) {
  return ShapeOf<M>(base, stride, Grid{count, 0, 1}, offset);
}

inline constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A caller's number counted from 1 as an index from 0 (0 is out of every range).
constexpr std::size_t From1(unsigned n) { return n == 0 ? kNone : n - 1u; }
constexpr std::size_t From0(unsigned n) { return n; }

// The flat element (first, mid, last), or kNone when any is out of range.
constexpr std::size_t Flat(const Shape& s, std::size_t first, std::size_t mid, std::size_t last) {
  return first < s.outer && mid < s.mid && last < s.inner ? (first * s.mid + mid) * s.inner + last
                                                          : kNone;
}

inline constexpr auto kRelaxed = std::memory_order_relaxed;

// The storage of one record: its packed image under its lock, and the atomics of its A rows.
// Live is the record's struct of atomics (ORV_ROW_LIVE); LockTag::Lock() gives the block's lock
// (the tag types of core/USettingsStore.h), which guards the image for the thread-safety analysis.
template <class Image, class Live, class LockTag>
class Block {
 public:
  Mutex& Lock() const RETURN_CAPABILITY(LockTag::Lock()) { return LockTag::Lock(); }

  // The image and its bytes, for code that holds the lock.
  Image& ImageLocked() REQUIRES(LockTag::Lock()) { return image_; }
  unsigned char* Bytes() REQUIRES(LockTag::Lock()) {
    return reinterpret_cast<unsigned char*>(&image_);
  }

  template <class T>
  T Get(const Shape& s, std::size_t first, std::size_t mid, std::size_t last) {
    const std::size_t k = Flat(s, first, mid, last);
    T v{};
    if (k == kNone) return v;
    MutexLock g(Lock());
    std::memcpy(&v, Bytes() + s.At(k), sizeof v);
    return v;
  }
  template <class T>
  void Set(const Shape& s, std::size_t first, std::size_t mid, std::size_t last, T v) {
    const std::size_t k = Flat(s, first, mid, last);
    if (k == kNone) return;
    MutexLock g(Lock());
    std::memcpy(Bytes() + s.At(k), &v, sizeof v);
  }
  // Texts: the helpers of core/LockedText.h take the lock for the copy of the characters.
  template <class T>
  std::string GetText(const Shape& s, std::size_t first, std::size_t mid, std::size_t last) {
    const std::size_t k = Flat(s, first, mid, last);
    if (k == kNone) return {};
    return GetLockedText(Lock(), FieldAt<T>(s.At(k)));
  }
  template <class T>
  void SetText(const Shape& s, std::size_t first, std::size_t mid, std::size_t last,
               std::string_view utf8) {
    const std::size_t k = Flat(s, first, mid, last);
    if (k != kNone) SetLockedText(Lock(), FieldAt<T>(s.At(k)), utf8);
  }
  // The bytes of element `first` (all its second-index elements), copied out or in whole.
  bool ReadBytes(const Shape& s, std::size_t first, void* dest) {
    const std::size_t bytes = s.inner * s.size;
    const std::size_t k = Flat(s, first, 0, 0);
    if (k == kNone) {
      std::memset(dest, 0, bytes);
      return false;
    }
    MutexLock g(Lock());
    std::memcpy(dest, Bytes() + s.At(k), bytes);
    return true;
  }
  bool WriteBytes(const Shape& s, std::size_t first, const void* src) {
    const std::size_t k = Flat(s, first, 0, 0);
    if (k == kNone) return false;
    MutexLock g(Lock());
    std::memcpy(Bytes() + s.At(k), src, s.inner * s.size);
    return true;
  }
  // A field of the image by reference, for a helper that takes the lock itself before it reads or
  // writes through it (core/LockedText.h): taking the address reads nothing.
  template <class T>
  T& FieldAt(std::size_t offset) NO_THREAD_SAFETY_ANALYSIS {
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&image_) + offset);
  }

  Live live;

 private:
  Image image_ GUARDED_BY(LockTag::Lock()){};
};

template <class T, std::size_t N>
T Load(const std::atomic<T> (&a)[N], const Shape& s, std::size_t first, std::size_t mid, std::size_t last) {
  const std::size_t k = Flat(s, first, mid, last);
  return k == kNone ? T{} : a[k].load(kRelaxed);
}
template <class T, std::size_t N>
void Store(std::atomic<T> (&a)[N], const Shape& s, std::size_t first, std::size_t mid, std::size_t last, T v) {
  const std::size_t k = Flat(s, first, mid, last);
  if (k != kNone) a[k].store(v, kRelaxed);
}
template <class T, std::size_t N>
void Add(std::atomic<T> (&a)[N], const Shape& s, std::size_t first, std::size_t mid, std::size_t last, T n) {
  const std::size_t k = Flat(s, first, mid, last);
  if (k != kNone) a[k].fetch_add(n, kRelaxed);
}
template <class T, std::size_t N>
void Or(std::atomic<T> (&a)[N], const Shape& s, std::size_t first, std::size_t mid, std::size_t last, T bits) {
  const std::size_t k = Flat(s, first, mid, last);
  if (k != kNone) a[k].fetch_or(bits, kRelaxed);
}
// The atomics of one row into their places of a packed copy, and back.
template <class T, std::size_t N>
void ToImage(const std::atomic<T> (&a)[N], const Shape& s, unsigned char* image) {
  for (std::size_t k = 0; k < s.Count(); ++k) {
    const T v = a[k].load(kRelaxed);
    std::memcpy(image + s.At(k), &v, sizeof v);
  }
}
template <class T, std::size_t N>
void FromImage(std::atomic<T> (&a)[N], const Shape& s, const unsigned char* image) {
  for (std::size_t k = 0; k < s.Count(); ++k) {
    T v;
    std::memcpy(&v, image + s.At(k), sizeof v);
    a[k].store(v, kRelaxed);
  }
}
template <class T, std::size_t N>
void Clear(std::atomic<T> (&a)[N]) {
  for (auto& e : a) e.store(T{}, kRelaxed);
}

// ---- Descriptors -------------------------------------------------------------------------------

// How a caller numbers the elements of a field (the rows' Index).
enum class Numbering : std::uint8_t { One, Channel, Slot, Index, ChannelIndex, ChannelSlot, SlotIndex, Plan, PlanSlot };
// Where a field is kept: in the packed image under the block's lock, or in an atomic of its own.
enum class Storage : std::uint8_t { Locked, Atomic };
// The accessors a row has (the rows' kind without ATOMIC_).
enum class Form : std::uint8_t { None, G, S, GS, GI, GSI, GSA, SA, GSO, Text, TextG, TextS, Addr, Bytes };
// The type of one element.
enum class Type : std::uint8_t { U8, I8, U16, I16, U32, I32, U64, I64, F32, F64, Char, Text, Other };

template <class T>
constexpr Type TypeOf() {
  if constexpr (std::is_same_v<T, char>) return Type::Char;
  else if constexpr (std::is_integral_v<T>) {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
      case 1: return s ? Type::I8 : Type::U8;
      case 2: return s ? Type::I16 : Type::U16;
      case 4: return s ? Type::I32 : Type::U32;
      default: return s ? Type::I64 : Type::U64;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    return sizeof(T) == 4 ? Type::F32 : Type::F64;
  } else if constexpr (std::is_same_v<T, std::string> || requires { T::kCapacity; }) {
    return Type::Text;
  } else {
    return Type::Other;
  }
}

// The element a caller names, in the accessors' own numbers and order (a channel 1-256, a slot
// 1-n, an index 0-n, ...); numbers the field does not take are left 0.
struct Place {
  unsigned first = 0;
  unsigned second = 0;
  unsigned third = 0;
};

// How a descriptor reaches its field: through the row's own accessors, each wrapped to take a
// Place. A field has the pointers of its kind (numbers, reals, texts or address bytes), the others
// are null; a get-only or set-only row has only the one.
struct Access {
  std::int64_t (*getNumber)(Place) = nullptr;
  void (*setNumber)(Place, std::int64_t) = nullptr;
  double (*getReal)(Place) = nullptr;
  void (*setReal)(Place, double) = nullptr;
  std::string (*getText)(Place) = nullptr;
  void (*setText)(Place, std::string_view) = nullptr;
  bool (*readBytes)(Place, std::uint8_t*) = nullptr;
  bool (*writeBytes)(Place, const std::uint8_t*) = nullptr;
};

// One field of a record, as its row describes it.
struct Field {
  std::string_view name;    // the accessors' name (the member's for a row without accessors)
  std::string_view member;  // the member of the packed struct
  Type type;
  Shape shape;
  Numbering numbering;
  Storage storage;
  Form form;
  Access access;

  constexpr bool IsText() const { return type == Type::Text; }
  constexpr bool IsAddress() const { return form == Form::Addr; }
  // The bytes ReadBytes and WriteBytes move: one element's last-index run.
  constexpr std::size_t AddressBytes() const { return shape.inner * shape.size; }
};

// The descriptors of a record's rows, in table order.
using FieldList = std::span<const Field* const>;
// The descriptor of that name in the list, or nullptr.
constexpr const Field* FindField(FieldList list, std::string_view name) {
  for (const Field* f : list)
    if (f->name == name) return f;
  return nullptr;
}

// Anything that reaches a field through an Access: a record's Field, a K5 image field.
template <class D>
concept Described = requires(const D& d) {
  { d.access } -> std::convertible_to<const Access&>;
};

// Generic access: a number, real or text of any field of that kind (0, 0.0 or an empty text for
// a field without a getter of that kind, as an accessor gives for a number out of range); Set*
// returns false and changes nothing for a field without such a setter.
template <Described D>
std::int64_t GetNumber(const D& f, Place p) { return f.access.getNumber ? f.access.getNumber(p) : 0; }
template <Described D>
bool SetNumber(const D& f, Place p, std::int64_t v) {
  if (!f.access.setNumber) return false;
  f.access.setNumber(p, v);
  return true;
}
template <Described D>
double GetReal(const D& f, Place p) { return f.access.getReal ? f.access.getReal(p) : 0.0; }
template <Described D>
bool SetReal(const D& f, Place p, double v) {
  if (!f.access.setReal) return false;
  f.access.setReal(p, v);
  return true;
}
template <Described D>
std::string GetText(const D& f, Place p) { return f.access.getText ? f.access.getText(p) : std::string(); }
template <Described D>
bool SetText(const D& f, Place p, std::string_view v) {
  if (!f.access.setText) return false;
  f.access.setText(p, v);
  return true;
}
// An address field's element (AddressBytes() bytes); dest is zero-filled when the place is out
// of range, as the row's Read accessor does.
inline bool ReadBytes(const Field& f, Place p, std::uint8_t* dest) {
  return f.access.readBytes != nullptr && f.access.readBytes(p, dest);
}
inline bool WriteBytes(const Field& f, Place p, const std::uint8_t* src) {
  return f.access.writeBytes != nullptr && f.access.writeBytes(p, src);
}
// One element copied from one place to another through the field's accessors, whatever its kind;
// false when the field cannot be both read and written that way.
inline bool CopyElement(const Field& f, Place from, Place to) {
  const Access& a = f.access;
  if (a.readBytes && a.writeBytes) {
    std::uint8_t bytes[64] = {};
    if (f.AddressBytes() > sizeof bytes || !a.readBytes(from, bytes)) return false;
    return a.writeBytes(to, bytes);
  }
  if (a.getText && a.setText) return a.setText(to, a.getText(from)), true;
  if (a.getReal && a.setReal) return a.setReal(to, a.getReal(from)), true;
  if (a.getNumber && a.setNumber) return a.setNumber(to, a.getNumber(from)), true;
  return false;
}

// ---- The wrappers of the accessors -------------------------------------------------------------

// Calls an accessor with the place's numbers as its leading parameters (and the value after them
// for a setter); a number too big for its parameter names no element, as 0 names none of those
// counted from 1: the getter then gives T{} and the setter changes nothing.
template <class P>
constexpr bool FitsParam(unsigned n) {
  return n <= static_cast<unsigned long long>(std::numeric_limits<P>::max());
}

template <class R>
R CallGetter(R (*fn)(), Place) { return fn(); }
template <class R, class A>
R CallGetter(R (*fn)(A), Place p) {
  return FitsParam<A>(p.first) ? fn(static_cast<A>(p.first)) : R{};
}
template <class R, class A, class B>
R CallGetter(R (*fn)(A, B), Place p) {
  if (!FitsParam<A>(p.first) || !FitsParam<B>(p.second)) return R{};
  return fn(static_cast<A>(p.first), static_cast<B>(p.second));
}
template <class R, class A, class B, class C>
R CallGetter(R (*fn)(A, B, C), Place p) {
  if (!FitsParam<A>(p.first) || !FitsParam<B>(p.second) || !FitsParam<C>(p.third)) return R{};
  return fn(static_cast<A>(p.first), static_cast<B>(p.second), static_cast<C>(p.third));
}

// A setter's value goes in as its parameter's type (a text as the string the setter takes); what
// a setter returns (the K5 image's report whether it stored) is not the caller's to see here.
template <class T>
using ParamValue = std::remove_cvref_t<T>;
template <class R, class T, class V>
void CallSetter(R (*fn)(T), Place, V v) { (void)fn(static_cast<ParamValue<T>>(v)); }
template <class R, class A, class T, class V>
void CallSetter(R (*fn)(A, T), Place p, V v) {
  if (FitsParam<A>(p.first)) (void)fn(static_cast<A>(p.first), static_cast<ParamValue<T>>(v));
}
template <class R, class A, class B, class T, class V>
void CallSetter(R (*fn)(A, B, T), Place p, V v) {
  if (FitsParam<A>(p.first) && FitsParam<B>(p.second))
    (void)fn(static_cast<A>(p.first), static_cast<B>(p.second), static_cast<ParamValue<T>>(v));
}
template <class R, class A, class B, class C, class T, class V>
void CallSetter(R (*fn)(A, B, C, T), Place p, V v) {
  if (FitsParam<A>(p.first) && FitsParam<B>(p.second) && FitsParam<C>(p.third))
    (void)fn(static_cast<A>(p.first), static_cast<B>(p.second), static_cast<C>(p.third),
             static_cast<ParamValue<T>>(v));
}

template <auto Get>
std::int64_t NumberOf(Place p) { return static_cast<std::int64_t>(CallGetter(Get, p)); }
template <auto Set>
void SetNumberOf(Place p, std::int64_t v) { CallSetter(Set, p, v); }
template <auto Get>
double RealOf(Place p) { return static_cast<double>(CallGetter(Get, p)); }
template <auto Set>
void SetRealOf(Place p, double v) { CallSetter(Set, p, v); }
template <auto Get>
std::string TextOf(Place p) { return std::string(CallGetter(Get, p)); }
template <auto Set>
void SetTextOf(Place p, std::string_view v) { CallSetter(Set, p, v); }
// The address rows' whole-element accessors take the channel only: Read(channel, dest),
// Write(src, channel).
template <auto Read>
bool ReadBytesOf(Place p, std::uint8_t* dest) {
  // Channel 0 is out of range: the accessor zero-fills dest as for any channel it refuses.
  return Read(FitsParam<std::uint16_t>(p.first) ? static_cast<std::uint16_t>(p.first) : std::uint16_t{0}, dest);
}
template <auto Write>
bool WriteBytesOf(Place p, const std::uint8_t* src) {
  return FitsParam<std::uint16_t>(p.first) && Write(src, static_cast<std::uint16_t>(p.first));
}

// The access of a row of element type T with getter Get and setter Set (either may be nullptr).
template <class T, auto Get, auto Set>
constexpr Access MakeAccess() {
  constexpr bool get = !std::is_same_v<decltype(Get), std::nullptr_t>;
  constexpr bool set = !std::is_same_v<decltype(Set), std::nullptr_t>;
  Access a;
  constexpr Type t = TypeOf<T>();
  if constexpr (t == Type::Text) {
    if constexpr (get) a.getText = &TextOf<Get>;
    if constexpr (set) a.setText = &SetTextOf<Set>;
  } else if constexpr (t == Type::F32 || t == Type::F64) {
    if constexpr (get) a.getReal = &RealOf<Get>;
    if constexpr (set) a.setReal = &SetRealOf<Set>;
  } else if constexpr (t != Type::Other) {
    if constexpr (get) a.getNumber = &NumberOf<Get>;
    if constexpr (set) a.setNumber = &SetNumberOf<Set>;
  }
  return a;
}
// An address row: whole elements, and numbers byte by byte (place: channel, byte index).
template <auto Read, auto Write, auto GetByte, auto SetByte>
constexpr Access MakeAddressAccess() {
  Access a = MakeAccess<std::uint8_t, GetByte, SetByte>();
  a.readBytes = &ReadBytesOf<Read>;
  a.writeBytes = &WriteBytesOf<Write>;
  return a;
}

}  // namespace orv::record

// ---- Rows --------------------------------------------------------------------------------------
// A table is ORV_FIELDS_<Struct>(R); R is (HANDLER, Struct, Block, base, stride, count): the
// handler run for every row, the struct the rows belong to, the storage object (only definitions
// use it), and where a nested struct's array lies in its record (0, 0, 0 for the record's own
// table). Each row calls HANDLER(Struct, Block, base, stride, count, Name, Type, Dims, Offset,
// Store, Form, Acc, Index), Store L or A and Form its kind.
#define ORV_FIRST_(a, ...) a
#define ORV_ACC_(Name, ...) ORV_FIRST_(__VA_ARGS__ __VA_OPT__(, ) Name)
#define ORV_UNPACK_(...) __VA_ARGS__
#define ORV_CALL_(H, ...) H(__VA_ARGS__)
#define ORV_APPLY_(...) ORV_CALL_(__VA_ARGS__)
#define ORV_ROW_(R, St, Form, Name, Type, Dims, Offset, Ix, ...) \
  ORV_APPLY_(ORV_UNPACK_ R, Name, Type, Dims, Offset, St, Form, ORV_ACC_(Name, __VA_ARGS__), Ix)

#define ORV_RAW(R, Name, Type, Dims, Offset, ...) ORV_ROW_(R, L, NONE, Name, Type, Dims, Offset, ONE, __VA_ARGS__)
#define ORV_G(R, ...) ORV_ROW_(R, L, G, __VA_ARGS__)
#define ORV_S(R, ...) ORV_ROW_(R, L, S, __VA_ARGS__)
#define ORV_GS(R, ...) ORV_ROW_(R, L, GS, __VA_ARGS__)
#define ORV_TEXT(R, ...) ORV_ROW_(R, L, TEXT, __VA_ARGS__)
#define ORV_TEXTG(R, ...) ORV_ROW_(R, L, TEXTG, __VA_ARGS__)
#define ORV_TEXTS(R, ...) ORV_ROW_(R, L, TEXTS, __VA_ARGS__)
#define ORV_ADDR(R, ...) ORV_ROW_(R, L, ADDR, __VA_ARGS__)
#define ORV_BYTES(R, ...) ORV_ROW_(R, L, BYTES, __VA_ARGS__)
// An atomic row without accessors still names its atomic (the last argument).
#define ORV_ATOMIC_RAW(R, Name, Type, Dims, Offset, ...) ORV_ROW_(R, A, NONE, Name, Type, Dims, Offset, ONE, __VA_ARGS__)
#define ORV_ATOMIC_G(R, ...) ORV_ROW_(R, A, G, __VA_ARGS__)
#define ORV_ATOMIC_S(R, ...) ORV_ROW_(R, A, S, __VA_ARGS__)
#define ORV_ATOMIC_GS(R, ...) ORV_ROW_(R, A, GS, __VA_ARGS__)
#define ORV_ATOMIC_GI(R, ...) ORV_ROW_(R, A, GI, __VA_ARGS__)
#define ORV_ATOMIC_GSI(R, ...) ORV_ROW_(R, A, GSI, __VA_ARGS__)
#define ORV_ATOMIC_GSA(R, ...) ORV_ROW_(R, A, GSA, __VA_ARGS__)
#define ORV_ATOMIC_SA(R, ...) ORV_ROW_(R, A, SA, __VA_ARGS__)
#define ORV_ATOMIC_GSO(R, ...) ORV_ROW_(R, A, GSO, __VA_ARGS__)

// ---- How callers number elements --------------------------------------------------------------
// ORV_PARAMS_x: the getter's parameters; ORV_PARAMS_V_x: the setter's parameters before the value;
// ORV_PLACE_x: the element they name, as (first, mid, last).
#define ORV_PARAMS_ONE
#define ORV_PARAMS_V_ONE
#define ORV_PLACE_ONE 0, 0, 0
#define ORV_PARAMS_CHANNEL std::uint16_t channel
#define ORV_PARAMS_V_CHANNEL std::uint16_t channel,
#define ORV_PLACE_CHANNEL ::orv::record::From1(channel), 0, 0
#define ORV_PARAMS_SLOT std::uint8_t slot
#define ORV_PARAMS_V_SLOT std::uint8_t slot,
#define ORV_PLACE_SLOT ::orv::record::From1(slot), 0, 0
#define ORV_PARAMS_INDEX std::uint8_t index
#define ORV_PARAMS_V_INDEX std::uint8_t index,
#define ORV_PLACE_INDEX ::orv::record::From0(index), 0, 0
#define ORV_PARAMS_CHANNEL_INDEX std::uint16_t channel, std::uint8_t index
#define ORV_PARAMS_V_CHANNEL_INDEX std::uint16_t channel, std::uint8_t index,
#define ORV_PLACE_CHANNEL_INDEX ::orv::record::From1(channel), 0, ::orv::record::From0(index)
#define ORV_PARAMS_CHANNEL_SLOT std::uint16_t channel, std::uint8_t slot
#define ORV_PARAMS_V_CHANNEL_SLOT std::uint16_t channel, std::uint8_t slot,
#define ORV_PLACE_CHANNEL_SLOT ::orv::record::From1(channel), 0, ::orv::record::From1(slot)
#define ORV_PARAMS_SLOT_INDEX std::uint8_t slot, std::uint8_t index
#define ORV_PARAMS_V_SLOT_INDEX std::uint8_t slot, std::uint8_t index,
#define ORV_PLACE_SLOT_INDEX ::orv::record::From1(slot), 0, ::orv::record::From0(index)
#define ORV_PARAMS_PLAN std::uint8_t profile, std::uint8_t entry
#define ORV_PARAMS_V_PLAN std::uint8_t profile, std::uint8_t entry,
#define ORV_PLACE_PLAN ::orv::record::From0(profile), ::orv::record::From0(entry), 0
#define ORV_PARAMS_PLAN_SLOT std::uint8_t profile, std::uint8_t entry, std::uint8_t slot
#define ORV_PARAMS_V_PLAN_SLOT std::uint8_t profile, std::uint8_t entry, std::uint8_t slot,
#define ORV_PLACE_PLAN_SLOT \
  ::orv::record::From0(profile), ::orv::record::From0(entry), ::orv::record::From1(slot)

// ---- Row handlers ------------------------------------------------------------------------------

#define ORV_ROW_MEMBER(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  Type Name Dims;

#define ORV_ROW_OFFSET(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  static_assert(offsetof(S, Name) == (Offset), #S "::" #Name " lies at " #Offset);

#define ORV_SHAPE_OF(S, base, stride, count, Name, Offset) \
  ::orv::record::ShapeOf<decltype(S::Name)>(base, stride, count, Offset)

#define ORV_ROW_DECLARE(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  ORV_DECLARE_##Form(Type, Acc, Ix)

#define ORV_DECLARE_NONE(T, Acc, Ix)
#define ORV_DECLARE_G(T, Acc, Ix) T Get##Acc(ORV_PARAMS_##Ix);
#define ORV_DECLARE_S(T, Acc, Ix) void Set##Acc(ORV_PARAMS_V_##Ix T v);
#define ORV_DECLARE_I(T, Acc, Ix) void Inc##Acc(ORV_PARAMS_##Ix);
#define ORV_DECLARE_A(T, Acc, Ix) void Add##Acc(ORV_PARAMS_V_##Ix T n);
#define ORV_DECLARE_O(T, Acc, Ix) void Or##Acc(ORV_PARAMS_V_##Ix T bits);
#define ORV_DECLARE_GS(T, Acc, Ix) ORV_DECLARE_G(T, Acc, Ix) ORV_DECLARE_S(T, Acc, Ix)
#define ORV_DECLARE_GI(T, Acc, Ix) ORV_DECLARE_G(T, Acc, Ix) ORV_DECLARE_I(T, Acc, Ix)
#define ORV_DECLARE_GSI(T, Acc, Ix) ORV_DECLARE_GS(T, Acc, Ix) ORV_DECLARE_I(T, Acc, Ix)
#define ORV_DECLARE_GSA(T, Acc, Ix) ORV_DECLARE_GS(T, Acc, Ix) ORV_DECLARE_A(T, Acc, Ix)
#define ORV_DECLARE_SA(T, Acc, Ix) ORV_DECLARE_S(T, Acc, Ix) ORV_DECLARE_A(T, Acc, Ix)
#define ORV_DECLARE_GSO(T, Acc, Ix) ORV_DECLARE_GS(T, Acc, Ix) ORV_DECLARE_O(T, Acc, Ix)
#define ORV_DECLARE_TEXTG(T, Acc, Ix) std::string Get##Acc(ORV_PARAMS_##Ix);
#define ORV_DECLARE_TEXTS(T, Acc, Ix) void Set##Acc(ORV_PARAMS_V_##Ix std::string_view text);
#define ORV_DECLARE_TEXT(T, Acc, Ix) ORV_DECLARE_TEXTG(T, Acc, Ix) ORV_DECLARE_TEXTS(T, Acc, Ix)
// A channel's field of a few bytes: copied out to dest or in from src whole (Read fills dest with
// zeros and both return false for a channel out of range), and byte by byte.
#define ORV_DECLARE_ADDR(T, Acc, Ix)                                 \
  bool Read##Acc(std::uint16_t channel, std::uint8_t* dest);         \
  bool Write##Acc(const std::uint8_t* src, std::uint16_t channel);   \
  ORV_DECLARE_GS(T, Acc##Byte, CHANNEL_INDEX)
// A module's field of a few bytes, byte by byte.
#define ORV_DECLARE_BYTES(T, Acc, Ix) ORV_DECLARE_GS(T, Acc, SLOT_INDEX)

#define ORV_ROW_DEFINE(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  ORV_DEFINE_##Form(B, ORV_SHAPE_OF(S, base, stride, count, Name, Offset), Store, Type, Acc, Ix)

#define ORV_DEFINE_NONE(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_G(B, sh, St, T, Acc, Ix) ORV_GET_##St(B, sh, T, Acc, Ix)
#define ORV_DEFINE_S(B, sh, St, T, Acc, Ix) ORV_SET_##St(B, sh, T, Acc, Ix)
#define ORV_DEFINE_I(B, sh, St, T, Acc, Ix)                                             \
  void Inc##Acc(ORV_PARAMS_##Ix) {                                                      \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    ::orv::record::Add(B.live.Acc, kShape, ORV_PLACE_##Ix, T{1});                       \
  }
#define ORV_DEFINE_A(B, sh, St, T, Acc, Ix)                                             \
  void Add##Acc(ORV_PARAMS_V_##Ix T n) {                                                \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    ::orv::record::Add(B.live.Acc, kShape, ORV_PLACE_##Ix, n);                          \
  }
#define ORV_DEFINE_O(B, sh, St, T, Acc, Ix)                                             \
  void Or##Acc(ORV_PARAMS_V_##Ix T bits) {                                              \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    ::orv::record::Or(B.live.Acc, kShape, ORV_PLACE_##Ix, bits);                        \
  }
#define ORV_DEFINE_GS(B, sh, St, T, Acc, Ix) ORV_DEFINE_G(B, sh, St, T, Acc, Ix) ORV_DEFINE_S(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_GI(B, sh, St, T, Acc, Ix) ORV_DEFINE_G(B, sh, St, T, Acc, Ix) ORV_DEFINE_I(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_GSI(B, sh, St, T, Acc, Ix) ORV_DEFINE_GS(B, sh, St, T, Acc, Ix) ORV_DEFINE_I(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_GSA(B, sh, St, T, Acc, Ix) ORV_DEFINE_GS(B, sh, St, T, Acc, Ix) ORV_DEFINE_A(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_SA(B, sh, St, T, Acc, Ix) ORV_DEFINE_S(B, sh, St, T, Acc, Ix) ORV_DEFINE_A(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_GSO(B, sh, St, T, Acc, Ix) ORV_DEFINE_GS(B, sh, St, T, Acc, Ix) ORV_DEFINE_O(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_TEXTG(B, sh, St, T, Acc, Ix)                                         \
  std::string Get##Acc(ORV_PARAMS_##Ix) {                                               \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    return B.template GetText<T>(kShape, ORV_PLACE_##Ix);                               \
  }
#define ORV_DEFINE_TEXTS(B, sh, St, T, Acc, Ix)                                         \
  void Set##Acc(ORV_PARAMS_V_##Ix std::string_view text) {                              \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    B.template SetText<T>(kShape, ORV_PLACE_##Ix, text);                                \
  }
#define ORV_DEFINE_TEXT(B, sh, St, T, Acc, Ix) ORV_DEFINE_TEXTG(B, sh, St, T, Acc, Ix) ORV_DEFINE_TEXTS(B, sh, St, T, Acc, Ix)
#define ORV_DEFINE_ADDR(B, sh, St, T, Acc, Ix)                                          \
  bool Read##Acc(std::uint16_t channel, std::uint8_t* dest) {                           \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    return B.ReadBytes(kShape, ::orv::record::From1(channel), dest);                    \
  }                                                                                     \
  bool Write##Acc(const std::uint8_t* src, std::uint16_t channel) {                     \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    return B.WriteBytes(kShape, ::orv::record::From1(channel), src);                    \
  }                                                                                     \
  ORV_DEFINE_GS(B, sh, St, T, Acc##Byte, CHANNEL_INDEX)
#define ORV_DEFINE_BYTES(B, sh, St, T, Acc, Ix) ORV_DEFINE_GS(B, sh, St, T, Acc, SLOT_INDEX)

#define ORV_GET_L(B, sh, T, Acc, Ix)                                                    \
  T Get##Acc(ORV_PARAMS_##Ix) {                                                         \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    return B.template Get<T>(kShape, ORV_PLACE_##Ix);                                   \
  }
#define ORV_SET_L(B, sh, T, Acc, Ix)                                                    \
  void Set##Acc(ORV_PARAMS_V_##Ix T v) {                                                \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    B.template Set<T>(kShape, ORV_PLACE_##Ix, v);                                       \
  }
#define ORV_GET_A(B, sh, T, Acc, Ix)                                                    \
  T Get##Acc(ORV_PARAMS_##Ix) {                                                         \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    return ::orv::record::Load(B.live.Acc, kShape, ORV_PLACE_##Ix);                     \
  }
#define ORV_SET_A(B, sh, T, Acc, Ix)                                                    \
  void Set##Acc(ORV_PARAMS_V_##Ix T v) {                                                \
    static constexpr ::orv::record::Shape kShape = sh;                                  \
    ::orv::record::Store(B.live.Acc, kShape, ORV_PLACE_##Ix, v);                        \
  }

// The atomics of a record: one array per A row, named as its accessors.
#define ORV_ROW_LIVE(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  ORV_LIVE_##Store(Type, Acc, ORV_SHAPE_OF(S, base, stride, count, Name, Offset))
#define ORV_LIVE_L(T, Acc, sh)
#define ORV_LIVE_A(T, Acc, sh) std::atomic<T> Acc[(sh).Count()];

// The whole-block copies: the atomics written into their places of a packed copy, read back from
// a packed image, and cleared.
#define ORV_ROW_TO_IMAGE(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  ORV_TO_IMAGE_##Store(B, Acc, ORV_SHAPE_OF(S, base, stride, count, Name, Offset))
#define ORV_TO_IMAGE_L(B, Acc, sh)
#define ORV_TO_IMAGE_A(B, Acc, sh) ::orv::record::ToImage(B.live.Acc, sh, image);
#define ORV_ROW_FROM_IMAGE(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  ORV_FROM_IMAGE_##Store(B, Acc, ORV_SHAPE_OF(S, base, stride, count, Name, Offset))
#define ORV_FROM_IMAGE_L(B, Acc, sh)
#define ORV_FROM_IMAGE_A(B, Acc, sh) ::orv::record::FromImage(B.live.Acc, sh, image);
#define ORV_ROW_CLEAR(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  ORV_CLEAR_##Store(B, Acc)
#define ORV_CLEAR_L(B, Acc)
#define ORV_CLEAR_A(B, Acc) ::orv::record::Clear(B.live.Acc);

// The descriptor of a row: k + the accessors' name (kChannelControlMode); a row without accessors
// is k + its struct + _ + its member (kTRecordingSettings_Reserved24202).
#define ORV_ROW_DESCRIBE(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  inline constexpr ::orv::record::Field ORV_DESCRIPTOR_NAME_##Form(S, Name, Acc){                  \
      ORV_DESCRIPTOR_LABEL_##Form(Name, Acc), #Name, ::orv::record::TypeOf<Type>(),                \
      ORV_SHAPE_OF(S, base, stride, count, Name, Offset), ORV_INDEX_##Ix, ORV_STORE_##Store,       \
      ORV_FORM_##Form, ORV_ACCESS_##Form(Type, Acc)};
#define ORV_ROW_LIST(S, B, base, stride, count, Name, Type, Dims, Offset, Store, Form, Acc, Ix) \
  &ORV_DESCRIPTOR_NAME_##Form(S, Name, Acc),

#define ORV_DESCRIPTOR_NAME_NONE(S, Name, Acc) k##S##_##Name
#define ORV_DESCRIPTOR_LABEL_NONE(Name, Acc) #Name
#define ORV_DESCRIPTOR_NAMED_(S, Name, Acc) k##Acc
#define ORV_DESCRIPTOR_LABEL_(Name, Acc) #Acc
#define ORV_DESCRIPTOR_NAME_G ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_S ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_GS ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_GI ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_GSI ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_GSA ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_SA ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_GSO ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_TEXT ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_TEXTG ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_TEXTS ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_ADDR ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_NAME_BYTES ORV_DESCRIPTOR_NAMED_
#define ORV_DESCRIPTOR_LABEL_G ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_S ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_GS ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_GI ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_GSI ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_GSA ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_SA ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_GSO ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_TEXT ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_TEXTG ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_TEXTS ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_ADDR ORV_DESCRIPTOR_LABEL_
#define ORV_DESCRIPTOR_LABEL_BYTES ORV_DESCRIPTOR_LABEL_

#define ORV_INDEX_ONE ::orv::record::Numbering::One
#define ORV_INDEX_CHANNEL ::orv::record::Numbering::Channel
#define ORV_INDEX_SLOT ::orv::record::Numbering::Slot
#define ORV_INDEX_INDEX ::orv::record::Numbering::Index
#define ORV_INDEX_CHANNEL_INDEX ::orv::record::Numbering::ChannelIndex
#define ORV_INDEX_CHANNEL_SLOT ::orv::record::Numbering::ChannelSlot
#define ORV_INDEX_SLOT_INDEX ::orv::record::Numbering::SlotIndex
#define ORV_INDEX_PLAN ::orv::record::Numbering::Plan
#define ORV_INDEX_PLAN_SLOT ::orv::record::Numbering::PlanSlot
#define ORV_STORE_L ::orv::record::Storage::Locked
#define ORV_STORE_A ::orv::record::Storage::Atomic
#define ORV_FORM_NONE ::orv::record::Form::None
#define ORV_FORM_G ::orv::record::Form::G
#define ORV_FORM_S ::orv::record::Form::S
#define ORV_FORM_GS ::orv::record::Form::GS
#define ORV_FORM_GI ::orv::record::Form::GI
#define ORV_FORM_GSI ::orv::record::Form::GSI
#define ORV_FORM_GSA ::orv::record::Form::GSA
#define ORV_FORM_SA ::orv::record::Form::SA
#define ORV_FORM_GSO ::orv::record::Form::GSO
#define ORV_FORM_TEXT ::orv::record::Form::Text
#define ORV_FORM_TEXTG ::orv::record::Form::TextG
#define ORV_FORM_TEXTS ::orv::record::Form::TextS
#define ORV_FORM_ADDR ::orv::record::Form::Addr
#define ORV_FORM_BYTES ::orv::record::Form::Bytes

#define ORV_ACCESS_NONE(T, Acc) ::orv::record::Access{}
#define ORV_ACCESS_G(T, Acc) ::orv::record::MakeAccess<T, &Get##Acc, nullptr>()
#define ORV_ACCESS_S(T, Acc) ::orv::record::MakeAccess<T, nullptr, &Set##Acc>()
#define ORV_ACCESS_GS(T, Acc) ::orv::record::MakeAccess<T, &Get##Acc, &Set##Acc>()
#define ORV_ACCESS_GI ORV_ACCESS_G
#define ORV_ACCESS_GSI ORV_ACCESS_GS
#define ORV_ACCESS_GSA ORV_ACCESS_GS
#define ORV_ACCESS_SA ORV_ACCESS_S
#define ORV_ACCESS_GSO ORV_ACCESS_GS
#define ORV_ACCESS_TEXT ORV_ACCESS_GS
#define ORV_ACCESS_TEXTG ORV_ACCESS_G
#define ORV_ACCESS_TEXTS ORV_ACCESS_S
#define ORV_ACCESS_BYTES ORV_ACCESS_GS
#define ORV_ACCESS_ADDR(T, Acc) \
  ::orv::record::MakeAddressAccess<&Read##Acc, &Write##Acc, &Get##Acc##Byte, &Set##Acc##Byte>()

// A record's list of tables is RECORD(T, B), T(TABLE, Struct, B, base, stride, count) per table;
// these run one handler over all of them.
#define ORV_TABLE_DECLARE(Table, ...) Table((ORV_ROW_DECLARE, __VA_ARGS__))
#define ORV_TABLE_DEFINE(Table, ...) Table((ORV_ROW_DEFINE, __VA_ARGS__))
#define ORV_TABLE_LIVE(Table, ...) Table((ORV_ROW_LIVE, __VA_ARGS__))
#define ORV_TABLE_TO_IMAGE(Table, ...) Table((ORV_ROW_TO_IMAGE, __VA_ARGS__))
#define ORV_TABLE_FROM_IMAGE(Table, ...) Table((ORV_ROW_FROM_IMAGE, __VA_ARGS__))
#define ORV_TABLE_CLEAR(Table, ...) Table((ORV_ROW_CLEAR, __VA_ARGS__))
#define ORV_TABLE_DESCRIBE(Table, ...) Table((ORV_ROW_DESCRIBE, __VA_ARGS__))
#define ORV_TABLE_LIST(Table, ...) Table((ORV_ROW_LIST, __VA_ARGS__))

// A record's descriptors and their list, after its accessors' declarations:
// ORV_DESCRIBE_RECORD(TRecordingSettings) gives kChannelControlMode, ... and
// kTRecordingSettingsFields, every row of every table of the record in table order.
#define ORV_DESCRIBE_RECORD(Record)                            \
  ORV_RECORD_##Record(ORV_TABLE_DESCRIBE, _)                   \
  inline constexpr const ::orv::record::Field* const k##Record##Fields[] = { \
      ORV_RECORD_##Record(ORV_TABLE_LIST, _)};
// The same for a struct without accessors (no record, only its own table).
#define ORV_DESCRIBE_STRUCT(Struct)                                           \
  ORV_FIELDS_##Struct((ORV_ROW_DESCRIBE, Struct, _, 0, 0, 0))                 \
  inline constexpr const ::orv::record::Field* const k##Struct##Fields[] = { \
      ORV_FIELDS_##Struct((ORV_ROW_LIST, Struct, _, 0, 0, 0))};
