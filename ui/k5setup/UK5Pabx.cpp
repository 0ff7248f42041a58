// PABX definition files and SMDR decoders of the K5 setup dialog. Stand-in: the PABX list stays
// empty and the decoder list holds only the built-in decoder until this part is built.
#include <QComboBox>

#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {

void K5FillPabxList(TK5Inst& dlg) { (void)dlg; }

void K5SelectMatchingPabx(TK5Inst& dlg) { (void)dlg; }

void K5PabxListChanged(TK5Inst& dlg) { (void)dlg; }

void K5LoadDecoderList(TK5Inst& dlg) {
  dlg.Decoder->clear();
  dlg.Decoder->addItem(QStringLiteral("Domyślny dekoder ASCII wg definicji centrali"));
}

void K5PreviewSourceFile(TK5Inst& dlg) { (void)dlg; }

}  // namespace orv
