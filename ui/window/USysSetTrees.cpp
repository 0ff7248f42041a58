// The two settings trees of the system window: built from their item tables, their texts
// rewritten from the settings. Only the rows whose text changed are repainted.
#include "core/URecordingSettings.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/PlText.h"
#include "ui/window/USystemSet.h"
#include "ui/window/USystemTree.h"

namespace orv {

namespace {
// The channel nodes' icon.
constexpr int kChannelNodeIcon = 8;

QVariant NodeInfoData(const TNodeInfo& info) { return (info.channel << 8) | info.code; }

void RefreshChannel(TTextTreeModel& model, int c) {
  for (int k = 1; k <= kChannelItems; ++k)
    model.SetText(ChannelItemIndex(c, k), Qs(ChannelItemText(c, k)));
}
}  // namespace

void TSysSet::BuildChannelTree() {
  BusyCursor busy;
  FillNodeInfo(NodeInfo);
  const auto rows = ChannelItemRows();
  ChannelTreeModel->BeginBuild();
  for (int c = 1; c <= kTreeChannels; ++c) {
    const int node = ChannelTreeModel->Add(-1, Qs(ChannelNodeText(c)), kChannelNodeIcon);
    for (const ChannelItemRow& r : rows)
      ChannelTreeModel->Add(node, Qs(r.label), r.icon,
                            NodeInfoData(NodeInfo[static_cast<std::size_t>(c - 1)][r.code]));
  }
  ChannelTreeModel->EndBuild();
}

void TSysSet::RefreshChannelTree(std::uint16_t channel) {
  if (channel < 1 || channel > kTreeChannels || ChannelTreeModel->NodeCount() != kChannelTreeNodes)
    return;
  BusyCursor busy;
  RefreshChannel(*ChannelTreeModel, channel);
  ChannelTreeModel->Flush();
  TreeView1->viewport()->update();
}

void TSysSet::RefreshChannelTreeAll() {
  if (ChannelTreeModel->NodeCount() != kChannelTreeNodes) return;
  BusyCursor busy;
  for (int c = 1; c <= kTreeChannels; ++c) RefreshChannel(*ChannelTreeModel, c);
  ChannelTreeModel->Flush();
  TreeView1->viewport()->update();
}

void TSysSet::BuildSystemTree() {
  BusyCursor busy;
  SystemTreeModel->BeginBuild();
  for (const SysNodeRow& r : SystemTreeRows()) SystemTreeModel->Add(r.parent, Qs(r.label), r.icon);
  SystemTreeModel->EndBuild();
}

void TSysSet::RefreshSystemTree() {
  BusyCursor busy;
  if (SystemTreeModel->NodeCount() == kSystemTreeNodes) {
    const auto rows = SystemTreeRows();
    for (int i = 0; i < kSystemTreeNodes; ++i)
      if (rows[static_cast<std::size_t>(i)].kind == SysNodeKind::Item)
        SystemTreeModel->SetText(i, Qs(SystemNodeText(i)));
    SystemTreeModel->Flush();
    TreeView2->viewport()->update();
  }
  auto state = [](bool on) { return QString::fromUtf8(on ? kServiceRunning : kServiceStopped); };
  StatK6->setText(state(GetK6Enabled() != 0));
  StatK5->setText(state(GetK5Enabled() != 0));
  StatW8->setText(state(GetW8Enabled() != 0));
  StatP7->setText(state(GetP7Enabled() != 0));
  StatT4->setText(state(!GetCtiDriver().empty() && GetW8Enabled() != 0));
}

}  // namespace orv
