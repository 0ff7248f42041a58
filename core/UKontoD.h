#pragma once
// The access account record: one operator or desktop-client account, stored whole in
// UserGrp.K5P and sent to clients byte for byte. Described by the table below
// (core/RecordFields.h); it has no field accessors of its own: the groups block copies accounts
// whole (core/USettingsStore.h).
#include <cstddef>
#include <cstdint>

#include "core/RecordFields.h"
#include "core/ShortString.h"

namespace orv {

#define ORV_FIELDS_TKontoD(X, ...) \
  X(__VA_ARGS__, KeyNr, std::uint8_t, [16], 0, L, NONE, _, ONE) /* the key record; 16 zero bytes mark a free slot */ \
  X(__VA_ARGS__, Login, ShortString<16>, , 16, L, NONE, _, ONE) \
  X(__VA_ARGS__, Haslo, ShortString<16>, , 33, L, NONE, _, ONE) /* password */ \
  X(__VA_ARGS__, Enabled, std::uint8_t, , 50, L, NONE, _, ONE) \
  X(__VA_ARGS__, ParvoEnter, std::uint8_t, , 51, L, NONE, _, ONE) \
  X(__VA_ARGS__, ParvoMini, std::uint8_t, , 52, L, NONE, _, ONE) \
  X(__VA_ARGS__, ParvoRemote, std::uint8_t, , 53, L, NONE, _, ONE) \
  X(__VA_ARGS__, ParvoStop, std::uint8_t, , 54, L, NONE, _, ONE) \
  X(__VA_ARGS__, AbMask, char, [1025], 55, L, NONE, _, ONE) /* zero-terminated masks: extensions, account codes, locations */ \
  X(__VA_ARGS__, KdMask, char, [1025], 1080, L, NONE, _, ONE) \
  X(__VA_ARGS__, LoMask, char, [1025], 2105, L, NONE, _, ONE) \
  X(__VA_ARGS__, ExtraMask1, ShortString<255>, , 3130, L, NONE, _, ONE) \
  X(__VA_ARGS__, ExtraMask2, ShortString<255>, , 3386, L, NONE, _, ONE) \
  X(__VA_ARGS__, AbEdit, std::uint8_t, , 3642, L, NONE, _, ONE) \
  X(__VA_ARGS__, HideA, std::uint8_t, , 3643, L, NONE, _, ONE) \
  X(__VA_ARGS__, HideK, std::uint8_t, , 3644, L, NONE, _, ONE) \
  X(__VA_ARGS__, HideL, std::uint8_t, , 3645, L, NONE, _, ONE) \
  X(__VA_ARGS__, EAbonent, std::uint8_t, , 3646, L, NONE, _, ONE) \
  X(__VA_ARGS__, EWidok, std::uint8_t, , 3647, L, NONE, _, ONE) \
  X(__VA_ARGS__, ENarzedzia, std::uint8_t, , 3648, L, NONE, _, ONE) \
  X(__VA_ARGS__, EWydruki, std::uint8_t, , 3649, L, NONE, _, ONE) \
  X(__VA_ARGS__, EMakra, std::uint8_t, , 3650, L, NONE, _, ONE) \
  X(__VA_ARGS__, Play, std::uint8_t, , 3651, L, NONE, _, ONE) \
  X(__VA_ARGS__, PPlay, std::uint8_t, , 3652, L, NONE, _, ONE) \
  X(__VA_ARGS__, PlayExp, std::uint8_t, , 3653, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozRead, std::uint8_t, , 3654, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozTar, std::uint8_t, , 3655, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozRab, std::uint8_t, , 3656, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozDel, std::uint8_t, , 3657, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozIndex, std::uint8_t, , 3658, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozEdit, std::uint8_t, , 3659, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozImp, std::uint8_t, , 3660, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozExp, std::uint8_t, , 3661, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozArchE, std::uint8_t, , 3662, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozArchI, std::uint8_t, , 3663, L, NONE, _, ONE) \
  X(__VA_ARGS__, RozArchA, std::uint8_t, , 3664, L, NONE, _, ONE) \
  X(__VA_ARGS__, EditMakro, std::uint8_t, , 3665, L, NONE, _, ONE) \
  X(__VA_ARGS__, EditRach, std::uint8_t, , 3666, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfParvo, std::uint8_t, , 3667, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfZad, std::uint8_t, , 3668, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfInter, std::uint8_t, , 3669, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfRozl, std::uint8_t, , 3670, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfK5, std::uint8_t, , 3671, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfK6, std::uint8_t, , 3672, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfImp, std::uint8_t, , 3673, L, NONE, _, ONE) \
  X(__VA_ARGS__, KonfAdm, std::uint8_t, , 3674, L, NONE, _, ONE) \
  X(__VA_ARGS__, DataEksport, std::uint8_t, , 3675, L, NONE, _, ONE) \
  X(__VA_ARGS__, DataImport, std::uint8_t, , 3676, L, NONE, _, ONE) \
  X(__VA_ARGS__, DataSend, std::uint8_t, , 3677, L, NONE, _, ONE) \
  X(__VA_ARGS__, Notatki, std::uint8_t, , 3678, L, NONE, _, ONE) \
  X(__VA_ARGS__, KParvo, std::uint8_t, , 3679, L, NONE, _, ONE) \
  X(__VA_ARGS__, Group, ShortString<16>, [8], 3680, L, NONE, _, ONE) \
  X(__VA_ARGS__, SqlUpd, std::uint8_t, , 3816, L, NONE, _, ONE) \
  X(__VA_ARGS__, MyExt, ShortString<16>, , 3817, L, NONE, _, ONE) \
  X(__VA_ARGS__, RecQuery, std::uint8_t, , 3834, L, NONE, _, ONE) \
  X(__VA_ARGS__, AtrQuery, std::uint8_t, , 3835, L, NONE, _, ONE) \
  X(__VA_ARGS__, Rezerwa, std::uint8_t, [95], 3836, L, NONE, _, ONE)

#pragma pack(push, 1)
struct TKontoD {
  ORV_FIELDS_TKontoD(ORV_ROW_MEMBER, TKontoD, _, 0, 0, 0)
};
#pragma pack(pop)

static_assert(sizeof(TKontoD) == 3931);
ORV_FIELDS_TKontoD(ORV_ROW_OFFSET, TKontoD, _, 0, 0, 0)

}  // namespace orv
