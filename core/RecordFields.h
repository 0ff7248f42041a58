#pragma once
// Shared records described once.
//
// Every block that threads share (the recording settings, the system status, the channel state,
// the recording state, the network users, the groups) is written down as tables of rows, one table
// per struct and one row per field, in layout order:
//
//   X(__VA_ARGS__, Name, Type, Dims, Offset, Store, Form, Acc, Index)
//
//   Name    the member of the packed struct
//   Type    the type of one element
//   Dims    the array bounds ([256], [8][6]), empty for a single value
//   Offset  where the member lies in its struct, as the format gives it
//   Store   L: in the packed image, under the block's lock; A: an atomic of its own, written into
//           its place of the packed image by the whole-block copy
//   Form    the accessors the row has (ORV_DECLARE_* below): NONE, G, S, GS, GI, GSI, GSA, SA, GSO,
//           TEXT, TEXTG, TEXTS, ADDR, BYTES
//   Acc     the accessors' name after Get, Set, Inc, Add or Or
//   Index   how a caller numbers the elements (ORV_PARAMS_* below): ONE, CHANNEL (1-256), SLOT
//           (1-n), INDEX (0-n), CHANNEL_INDEX, CHANNEL_SLOT, SLOT_INDEX, PLAN (profile 0-n, entry
//           0-n), PLAN_SLOT
//
// The table of a struct nested in an array of its record (the modules of the status block, the
// script records of the channel state) takes the array's place as its context: the accessors of
// its rows are numbered by the array's index, then by the row's own bounds.
//
// From the tables come the struct members (ORV_ROW_MEMBER), a static_assert of every offset
// (ORV_ROW_OFFSET), the accessors' declarations (ORV_ROW_DECLARE) and definitions (ORV_ROW_DEFINE),
// the atomics (ORV_ROW_LIVE) and their part of the whole-block copies (ORV_ROW_TO_IMAGE,
// ORV_ROW_FROM_IMAGE, ORV_ROW_CLEAR). The tests' Python readers load the same rows
// (tests/support/record_fields.py) and check them against the offsets they know.
//
// Accessors: a number out of range is refused (a getter gives 0 or an empty text, a setter changes
// nothing). A locked field is copied in or out under the block's lock and nothing else happens
// under it; texts are converted outside the lock (core/LockedText.h). An atomic field is a relaxed
// load, store or read-modify-write.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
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

}  // namespace orv::record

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
// A table is invoked as TABLE(HANDLER, Struct, Block, base, stride, count): Struct is the struct
// the rows belong to; Block the storage object (only definitions use it); base, stride and count
// place a nested struct's array in its record (0, 0, 0 for the record's own table).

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

// A record's list of tables is RECORD(T), T(TABLE, Struct, Block, base, stride, count) per table;
// these run one handler over all of them.
#define ORV_TABLE_DECLARE(Table, ...) Table(ORV_ROW_DECLARE, __VA_ARGS__)
#define ORV_TABLE_DEFINE(Table, ...) Table(ORV_ROW_DEFINE, __VA_ARGS__)
#define ORV_TABLE_LIVE(Table, ...) Table(ORV_ROW_LIVE, __VA_ARGS__)
#define ORV_TABLE_TO_IMAGE(Table, ...) Table(ORV_ROW_TO_IMAGE, __VA_ARGS__)
#define ORV_TABLE_FROM_IMAGE(Table, ...) Table(ORV_ROW_FROM_IMAGE, __VA_ARGS__)
#define ORV_TABLE_CLEAR(Table, ...) Table(ORV_ROW_CLEAR, __VA_ARGS__)
