// Copying channel settings from one channel to others: the "Kopiuj" button's dialog, and a
// channel node of the channel tree dragged onto another.
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <memory>

#include "core/URecordingSettings.h"
#include "core/UVoipAddresses.h"
#include "ui/dialogs/UCopy1.h"
#include "ui/window/USystemSet.h"

namespace orv {

namespace {

// The node index a drag carries; only this window's tree makes such drags.
constexpr char kChannelNodeMime[] = "application/x-orvanta-channel-node";
// Channels a drag may copy between: the channels of the first four modules.
constexpr int kDragChannels = 128;

bool IsChannelNode(const QString& text) { return text.startsWith(QString::fromUtf8("Kanał")); }
// The channel number of a node text "Kanał NN" (characters 7 to 9); 0 when none.
int NodeChannel(const QString& text) { return text.mid(6, 3).trimmed().toInt(); }

// Everything a channel's drag copies: the settings of the copy dialog and the VoIP addressing,
// the two VLAN numbers excepted (they belong to the network the channel's port is on).
constexpr const record::Field* kDragCopies[] = {
    &kChannelControlMode,     &kChannelSilenceOff,         &kChannelTriggerLevel,
    &kChannelHoldLevel,       &kChannelPabxPairing,        &kChannelNumber,
    &kChannelMinCallTime,     &kChannelDelayTime,          &kChannelTransferTestTime,
    &kChannelK5Line,          &kChannelIsdnVoipData,       &kChannelCompression,
    &kChannelDynamicCompression, &kChannelCtiLine,         &kChannelAnalogClip,
    &kChannelDspFunctions,    &kChannelVoipProtocol,       &kChannelVoipCtlCheck,
    &kChannelVoipCtlPort1,    &kChannelVoipCtlPort2,       &kChannelVoipCtlTransport,
    &kChannelVoipAudioCheck,  &kChannelVoipAudioTransport, &kChannelVoipId,
};

void CopyAllChannelSettings(std::uint16_t from, std::uint16_t to) {
  for (const record::Field* f : kDragCopies) (void)record::CopyElement(*f, {from}, {to});
  for (const record::Field* f : kChannelVoipAddressFields) (void)record::CopyElement(*f, {from}, {to});
}

// The channel tree's drag and drop, on its viewport: a drag starts from a channel node pressed
// and moved, and the drop lands on the node under the mouse.
class TChannelDrag : public QObject {
 public:
  // Lives with the viewport it watches; the window is reached only for the mouse and the drag
  // events, never for those of its own destruction.
  TChannelDrag(TSysSet* form, QWidget* viewport) : QObject(viewport), form_(form), viewport_(viewport) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != viewport_) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        pressed_ = m->button() == Qt::LeftButton ? NodeAt(m->position().toPoint()) : -1;
        pressAt_ = m->position().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (pressed_ < 0 || !(m->buttons() & Qt::LeftButton)) return false;
        if ((m->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
        const int node = pressed_;
        pressed_ = -1;
        if (!form_->TreeView1DragOver(node)) return false;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kChannelNodeMime), QByteArray::number(node));
        auto* drag = new QDrag(viewport_);
        drag->setMimeData(data);
        (void)drag->exec(Qt::CopyAction);
        return true;
      }
      case QEvent::MouseButtonRelease:
        pressed_ = -1;
        return false;
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        if (form_->TreeView1DragOver(Dragged(d->mimeData()))) d->acceptProposedAction();
        else d->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const int dragged = Dragged(d->mimeData());
        if (dragged < 0) {
          d->ignore();
          return true;
        }
        d->acceptProposedAction();
        form_->TreeView1EndDrag(dragged, NodeAt(d->position().toPoint()));
        return true;
      }
      default: return false;
    }
  }

 private:
  int NodeAt(const QPoint& p) const {
    const QModelIndex node = form_->TreeView1->indexAt(p);
    return node.isValid() ? TTextTreeModel::AbsoluteOf(node) : -1;
  }
  static int Dragged(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kChannelNodeMime))) return -1;
    bool ok = false;
    const int node = data->data(QString::fromLatin1(kChannelNodeMime)).toInt(&ok);
    return ok ? node : -1;
  }

  TSysSet* form_;
  QWidget* viewport_;
  int pressed_ = -1;
  QPoint pressAt_;
};

}  // namespace

void TSysSet::SetUpCopy() {
  TreeView1->viewport()->setAcceptDrops(true);
  TreeView1->viewport()->installEventFilter(new TChannelDrag(this, TreeView1->viewport()));
}

void TSysSet::KopiujClick() {
  const int source = Tag(Kopiuj);
  auto dialog = std::make_unique<TCopy1>(this);
  dialog->Label2->setText(QString::number(source));
  if (Nested([&] { return dialog->exec(); }) != TCopy1::kOk) return;
  CopyChannels(*dialog, source);
}

void TSysSet::CopyChannels(const TCopy1& dialog, int source) {
  if (source >= 1 && source <= kTreeChannels) (void)dialog.CopyChannelSettings(static_cast<std::uint16_t>(source));
  RefreshChannelTreeAll();
  SettingsChanged();
}

bool TSysSet::TreeView1DragOver(int dragged) const {
  return dragged >= 0 && dragged < ChannelTreeModel->NodeCount() && IsChannelNode(ChannelTreeModel->Text(dragged));
}

void TSysSet::TreeView1EndDrag(int dragged, int target) {
  const int count = ChannelTreeModel->NodeCount();
  if (dragged < 0 || dragged >= count || target < 0 || target >= count) return;
  const QString& from = ChannelTreeModel->Text(dragged);
  const QString& to = ChannelTreeModel->Text(target);
  if (!IsChannelNode(from) || !IsChannelNode(to)) return;
  const int source = NodeChannel(from);
  const int channel = NodeChannel(to);
  if (source == channel || source < 1 || source > kDragChannels || channel < 1 || channel > kDragChannels) return;
  CopyAllChannelSettings(static_cast<std::uint16_t>(source), static_cast<std::uint16_t>(channel));
  RefreshChannelTree(static_cast<std::uint16_t>(channel));
  // Like every other change of the window, the copy reaches the files with the apply.
  SettingsChanged();
}

}  // namespace orv
