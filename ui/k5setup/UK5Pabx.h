#pragma once
// The PABX definitions and SMDR decoders of the K5 setup dialog, beside the hooks the frame calls
// (UK5Hooks.h): the menu commands of the exchange picture and the PABX list, saving a definition
// as the PABX page closes, the decoder list's plug-in commands, and the viewer of "Podgląd pliku".
//
// Definitions are files of the data folder, read and written through the server's data-folder
// file operations. Everything a definition changes in the instance's configuration is worked
// out on a scratch copy and copied in under one hold of the instance-table lock, so the K5
// collector never decodes with a foreign or half-converted definition.
#include <QString>

namespace orv {

class TK5Inst;
class TK5View;

// The menu of the exchange picture and the PABX list.
void K5NewPabx(TK5Inst& dlg);     // "&Nowa": headers unused, definition header cleared, page
void K5EditPabx(TK5Inst& dlg);    // "&Edytuj": the PABX page
void K5DeletePabx(TK5Inst& dlg);  // "&Usuń": the chosen definition's file

// Offers to keep the instance's definition in a file as the PABX page closes. False keeps the
// page open (no name, or a name that cannot be a file name).
bool K5SavePabxDefinition(TK5Inst& dlg);

// The PABX line of the diagram: the exchange picture's hint and the SMDR line's speed, data bits
// and parity.
void K5ShowPabxLine(TK5Inst& dlg);

// The decoder list's menu: its items are enabled for a plug-in entry (not entry 0);
// "Informacja" calls the plug-in's K5XLLAbout, "Ustawienia" its K5XLLChange.
bool K5DecoderMenuEnabled(const TK5Inst& dlg);
void K5DecoderAbout(TK5Inst& dlg);
void K5DecoderChange(TK5Inst& dlg);

// The source file in the viewer and its caption: "Podgląd pliku" and the quoted name, or, when
// it cannot be read, "Błąd. Nie można otworzyć pliku" and the name with the box empty.
bool K5LoadSourceView(TK5View& view, const QString& path);

}  // namespace orv
