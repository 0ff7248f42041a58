#pragma once
// What the frame of the K5 setup dialog calls in the parts that fill it in beside the pages:
// the PABX definitions and SMDR decoders, the modems, the IP module finder and the Lumo
// configuration dialog. Each is defined in the file named beside it; until that part is built,
// its body is a stand-in that does nothing (the lists stay empty, the buttons do nothing).
#include <QString>
#include <cstdint>

namespace orv {

class TK5Inst;

// ---- PABX definitions and decoders (UK5Pabx.cpp)
// Fills the PABX list ComboBox1 from the definition files of the data folder.
void K5FillPabxList(TK5Inst& dlg);
// Selects the PABX definition that matches the instance's configuration.
void K5SelectMatchingPabx(TK5Inst& dlg);
// The operator chose another entry of the PABX list.
void K5PabxListChanged(TK5Inst& dlg);
// Fills the decoder list: entry 0 "Domyślny dekoder ASCII wg definicji centrali", then the
// decoder plug-ins of the data folder.
void K5LoadDecoderList(TK5Inst& dlg);
// "Podgląd pliku": the source file's preview.
void K5PreviewSourceFile(TK5Inst& dlg);
// The menus of the exchange picture and the PABX list ("&Nowa", "&Edytuj", "&Usuń") and of the
// decoder list ("Informacja", "Ustawienia"); called once when the form is built.
void K5AttachPabxMenus(TK5Inst& dlg);

// ---- Modems (UK5PageModems.cpp)
// "Łącz ze zdalnym modemem" / "Rozłącz połączenie ze zdalnym modemem".
void K5RemoteModemClick(TK5Inst& dlg);

// ---- IP module (UK5PageIpModule.cpp)
// BitBtn6 "Szukaj": the IP module finder.
void K5FindIpModule(TK5Inst& dlg);

// ---- Lumo (UK5Lumo.cpp)
// "Ustaw": the Lumo configuration dialog for the host and port typed.
void K5ShowLumoConfig(TK5Inst& dlg, const QString& host, std::uint16_t port);

}  // namespace orv
