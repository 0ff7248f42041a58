#pragma once
// The access account record: one operator or desktop-client account, stored whole in
// UserGrp.K5P and sent to clients byte for byte.
#include <cstddef>
#include <cstdint>

#include "core/ShortString.h"

namespace orv {

#pragma pack(push, 1)
struct TKontoD {
  std::uint8_t KeyNr[16];      // the key record; 16 zero bytes mark a free slot
  ShortString<16> Login;
  ShortString<16> Haslo;       // password
  std::uint8_t Enabled;
  std::uint8_t ParvoEnter;
  std::uint8_t ParvoMini;
  std::uint8_t ParvoRemote;
  std::uint8_t ParvoStop;
  char AbMask[1025];           // zero-terminated masks: extensions, account codes, locations
  char KdMask[1025];
  char LoMask[1025];
  ShortString<255> ExtraMask1;
  ShortString<255> ExtraMask2;
  std::uint8_t AbEdit;
  std::uint8_t HideA;
  std::uint8_t HideK;
  std::uint8_t HideL;
  std::uint8_t EAbonent;
  std::uint8_t EWidok;
  std::uint8_t ENarzedzia;
  std::uint8_t EWydruki;
  std::uint8_t EMakra;
  std::uint8_t Play;
  std::uint8_t PPlay;
  std::uint8_t PlayExp;
  std::uint8_t RozRead;
  std::uint8_t RozTar;
  std::uint8_t RozRab;
  std::uint8_t RozDel;
  std::uint8_t RozIndex;
  std::uint8_t RozEdit;
  std::uint8_t RozImp;
  std::uint8_t RozExp;
  std::uint8_t RozArchE;
  std::uint8_t RozArchI;
  std::uint8_t RozArchA;
  std::uint8_t EditMakro;
  std::uint8_t EditRach;
  std::uint8_t KonfParvo;
  std::uint8_t KonfZad;
  std::uint8_t KonfInter;
  std::uint8_t KonfRozl;
  std::uint8_t KonfK5;
  std::uint8_t KonfK6;
  std::uint8_t KonfImp;
  std::uint8_t KonfAdm;
  std::uint8_t DataEksport;
  std::uint8_t DataImport;
  std::uint8_t DataSend;
  std::uint8_t Notatki;
  std::uint8_t KParvo;
  ShortString<16> Group[8];
  std::uint8_t SqlUpd;
  ShortString<16> MyExt;
  std::uint8_t RecQuery;
  std::uint8_t AtrQuery;
  std::uint8_t Rezerwa[95];
};
#pragma pack(pop)

static_assert(sizeof(TKontoD) == 3931);
static_assert(offsetof(TKontoD, Login) == 16);
static_assert(offsetof(TKontoD, Haslo) == 33);
static_assert(offsetof(TKontoD, Enabled) == 50);
static_assert(offsetof(TKontoD, ParvoStop) == 54);
static_assert(offsetof(TKontoD, AbMask) == 55);
static_assert(offsetof(TKontoD, KdMask) == 1080);
static_assert(offsetof(TKontoD, LoMask) == 2105);
static_assert(offsetof(TKontoD, ExtraMask1) == 3130);
static_assert(offsetof(TKontoD, ExtraMask2) == 3386);
static_assert(offsetof(TKontoD, AbEdit) == 3642);
static_assert(offsetof(TKontoD, EAbonent) == 3646);
static_assert(offsetof(TKontoD, KParvo) == 3679);
static_assert(offsetof(TKontoD, Group) == 3680);
static_assert(offsetof(TKontoD, SqlUpd) == 3816);
static_assert(offsetof(TKontoD, MyExt) == 3817);
static_assert(offsetof(TKontoD, RecQuery) == 3834);
static_assert(offsetof(TKontoD, AtrQuery) == 3835);
static_assert(offsetof(TKontoD, Rezerwa) == 3836);

}  // namespace orv
