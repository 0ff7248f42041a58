#pragma once
// The card launcher's window: it says whether the memory card holds recordings and starts the
// desktop client in card-reading mode.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "cardlaunch/UCardCheck.h"

namespace orv {

// What the window asks of the desktop, behind one interface so a test can record it.
class TKartaActions {
 public:
  virtual ~TKartaActions() = default;
  virtual void Beep() = 0;
  // Starts the client (not waited for); false when it could not be started.
  virtual bool StartClient(const TCardLauncherConfig& config) = 0;
  virtual void OpenWebAddress(const std::string& address) = 0;
};

// The system's: the error beep, the client started without a shell, the desktop's browser.
TKartaActions& DesktopActions();

// A label that reacts to a click, drawn as a link.
class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TKarta : public QDialog {
  Q_OBJECT
 public:
  // cardFolder: the card root ("" for the current folder, where the launcher was started).
  TKarta(TCardLauncherConfig config, std::string cardFolder, TKartaActions& actions,
         QWidget* parent = nullptr);

  QLabel* StaticText1;
  QLabel* StaticText2;
  TLinkLabel* Label2;
  QPushButton* Button1;
  QPushButton* Button2;

  // The card check (when the form is shown).
  void FormShow();
  void Button1Click();
  void Button2Click();
  void Label2Click();

  const TSD_MMC_K5AT& Header() const { return header_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TCardLauncherConfig config_;
  std::string folder_;
  TKartaActions& actions_;
  TSD_MMC_K5AT header_{};
};

// Shows the window and runs the event loop until the window closes, however it closes ("Zamknij",
// a started client, the window manager); the loop's exit code.
int RunKarta(TKarta& form);

// The program: the card root is its own folder; the client's path and the web address come from
// Mebrin.ini beside it.
int MebrinMain(int argc, char** argv);

}  // namespace orv
