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

#define ORV_FIELDS_TKontoD(R) \
  ORV_RAW(R, KeyNr, std::uint8_t, [16], 0) /* the key record; 16 zero bytes mark a free slot */ \
  ORV_RAW(R, Login, ShortString<16>, , 16) \
  ORV_RAW(R, Haslo, ShortString<16>, , 33) /* password */ \
  ORV_RAW(R, Enabled, std::uint8_t, , 50) \
  ORV_RAW(R, ParvoEnter, std::uint8_t, , 51) \
  ORV_RAW(R, ParvoMini, std::uint8_t, , 52) \
  ORV_RAW(R, ParvoRemote, std::uint8_t, , 53) \
  ORV_RAW(R, ParvoStop, std::uint8_t, , 54) \
  ORV_RAW(R, AbMask, char, [1025], 55) /* zero-terminated masks: extensions, account codes, locations */ \
  ORV_RAW(R, KdMask, char, [1025], 1080) \
  ORV_RAW(R, LoMask, char, [1025], 2105) \
  ORV_RAW(R, ExtraMask1, ShortString<255>, , 3130) \
  ORV_RAW(R, ExtraMask2, ShortString<255>, , 3386) \
  ORV_RAW(R, AbEdit, std::uint8_t, , 3642) \
  ORV_RAW(R, HideA, std::uint8_t, , 3643) \
  ORV_RAW(R, HideK, std::uint8_t, , 3644) \
  ORV_RAW(R, HideL, std::uint8_t, , 3645) \
  ORV_RAW(R, EAbonent, std::uint8_t, , 3646) \
  ORV_RAW(R, EWidok, std::uint8_t, , 3647) \
  ORV_RAW(R, ENarzedzia, std::uint8_t, , 3648) \
  ORV_RAW(R, EWydruki, std::uint8_t, , 3649) \
  ORV_RAW(R, EMakra, std::uint8_t, , 3650) \
  ORV_RAW(R, Play, std::uint8_t, , 3651) \
  ORV_RAW(R, PPlay, std::uint8_t, , 3652) \
  ORV_RAW(R, PlayExp, std::uint8_t, , 3653) \
  ORV_RAW(R, RozRead, std::uint8_t, , 3654) \
  ORV_RAW(R, RozTar, std::uint8_t, , 3655) \
  ORV_RAW(R, RozRab, std::uint8_t, , 3656) \
  ORV_RAW(R, RozDel, std::uint8_t, , 3657) \
  ORV_RAW(R, RozIndex, std::uint8_t, , 3658) \
  ORV_RAW(R, RozEdit, std::uint8_t, , 3659) \
  ORV_RAW(R, RozImp, std::uint8_t, , 3660) \
  ORV_RAW(R, RozExp, std::uint8_t, , 3661) \
  ORV_RAW(R, RozArchE, std::uint8_t, , 3662) \
  ORV_RAW(R, RozArchI, std::uint8_t, , 3663) \
  ORV_RAW(R, RozArchA, std::uint8_t, , 3664) \
  ORV_RAW(R, EditMakro, std::uint8_t, , 3665) \
  ORV_RAW(R, EditRach, std::uint8_t, , 3666) \
  ORV_RAW(R, KonfParvo, std::uint8_t, , 3667) \
  ORV_RAW(R, KonfZad, std::uint8_t, , 3668) \
  ORV_RAW(R, KonfInter, std::uint8_t, , 3669) \
  ORV_RAW(R, KonfRozl, std::uint8_t, , 3670) \
  ORV_RAW(R, KonfK5, std::uint8_t, , 3671) \
  ORV_RAW(R, KonfK6, std::uint8_t, , 3672) \
  ORV_RAW(R, KonfImp, std::uint8_t, , 3673) \
  ORV_RAW(R, KonfAdm, std::uint8_t, , 3674) \
  ORV_RAW(R, DataEksport, std::uint8_t, , 3675) \
  ORV_RAW(R, DataImport, std::uint8_t, , 3676) \
  ORV_RAW(R, DataSend, std::uint8_t, , 3677) \
  ORV_RAW(R, Notatki, std::uint8_t, , 3678) \
  ORV_RAW(R, KParvo, std::uint8_t, , 3679) \
  ORV_RAW(R, Group, ShortString<16>, [8], 3680) \
  ORV_RAW(R, SqlUpd, std::uint8_t, , 3816) \
  ORV_RAW(R, MyExt, ShortString<16>, , 3817) \
  ORV_RAW(R, RecQuery, std::uint8_t, , 3834) \
  ORV_RAW(R, AtrQuery, std::uint8_t, , 3835) \
  ORV_RAW(R, Rezerwa, std::uint8_t, [95], 3836)

#pragma pack(push, 1)
struct TKontoD {
  ORV_FIELDS_TKontoD((ORV_ROW_MEMBER, TKontoD, _, 0, 0, 0))
};
#pragma pack(pop)

static_assert(sizeof(TKontoD) == 3931);
ORV_FIELDS_TKontoD((ORV_ROW_OFFSET, TKontoD, _, 0, 0, 0))
ORV_DESCRIBE_STRUCT(TKontoD)

}  // namespace orv
