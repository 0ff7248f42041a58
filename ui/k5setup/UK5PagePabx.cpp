// The PABX and SMDR settings page (page 1) with its SMDR header editor. Stand-in: the page opens
// empty; what the tree framework itself does on this page (initialising the headers, switching
// the SMDR preview off when it closes, the node click for the preview) is here already.
#include <cstring>

#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv {
namespace {

constexpr std::size_t kHeaderCount = 16;
constexpr std::size_t kHeaderSize = 128;

class TK5PabxPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PagePabx; }
  std::uint8_t CommitKind() const override { return kK5CommitPabx; }

  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    nodes.EndUpdate();
  }

  // The 16 SMDR format headers back to unused (every byte 255, bytes 0 and 1 zero) and the PABX
  // definition header cleared; then the page again.
  void Initialise() override {
    (void)UpdateK5InstRec(Instance(), [](TK5InstRec& r) {
      std::uint8_t* headers = r.Konfig.RBuf.Bytes + kK5SmdrFormats;
      std::memset(headers, 0xFF, kHeaderCount * kHeaderSize);
      for (std::size_t h = 0; h < kHeaderCount; ++h) {
        headers[h * kHeaderSize] = 0;
        headers[h * kHeaderSize + 1] = 0;
      }
      std::memset(&r.Konfig.Centrala, 0, sizeof r.Konfig.Centrala);
    });
    Build(*dlg_.TreeNodes);
    Fill();
  }

  void BeforeClose() override {
    if (dlg_.PreviewOpen()) dlg_.SmdrPreviewOff();
  }

  // While the preview is open, a selected node redraws its header there.
  bool BindsClick() const override { return true; }
  void Click(int node) override {
    if (dlg_.Smdr == nullptr || node < 0) return;
    const TK5NodeTag t = UnpackNodeTag(dlg_.TreeNodes->Tag(node));
    dlg_.Smdr->WyswietlNaglowek(t.a, t.b, t.c);
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5PabxPage(TK5Inst& dlg) { return std::make_unique<TK5PabxPage>(dlg); }

}  // namespace orv
