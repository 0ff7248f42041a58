#pragma once
// Whether a window shows every text whole: the checker walks a widget tree and measures each
// visible label, button, check box, radio button, tab, header section, group box title, list
// field and short edit field with its own font against the room its style gives the text. Text
// that is elided or wrapped counts as cut, except in a label the form itself lets wrap. It also
// finds visible controls that leave their parent's rect (a control beyond the edge is cut too).
//
// The forms are listed once as a table of factories, each opening one form in one of its main
// states; FormsFit opens every row at the desktop's font and at a font 25 % larger:
//
//   const FormCase kForms[] = {
//       {"TCopy1", "default", [] { return Shown(std::make_unique<TCopy1>()); }},
//   };
//   for (const FormFit& f : FormsFit(kForms)) ADD_FAILURE() << f.Describe();
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace orv {

// What one check found: the control (its objectName path below the window), what part of it and
// the text, with the room and what the text needs in pixels.
struct TextCut {
  QString control;
  QString part;  // "text", "title", "tab 2", "section 1", "outside parent", ...
  QString text;
  int need = 0;
  int room = 0;
  QString Describe() const;
};

// Every cut text and every control outside its parent, in the tree below and including root.
// Only what root shows is measured (hidden controls and pages not on top are not).
std::vector<TextCut> CutTexts(QWidget* root);

// An open form: the window and whatever must live as long as it (a data folder, an engine
// stand-in). The window goes first.
struct OpenForm {
  std::unique_ptr<QWidget> window;
  std::shared_ptr<void> keep;
};

// Shows a window (no modal loop) and lets its layout settle.
OpenForm Shown(std::unique_ptr<QWidget> window, std::shared_ptr<void> keep = {});

// One form in one of its main states. open runs with the application font already set.
struct FormCase {
  const char* form;
  const char* state;
  std::function<OpenForm()> open;
};

// One failure of FormsFit.
struct FormFit {
  QString form, state;
  double fontScale = 1.0;
  TextCut cut;
  QString Describe() const;
};

// Opens every case at the desktop's font and at a font 25 % larger and collects what is cut.
// Each case leaves a screenshot at each font: <Form>-<state>-100.png and <Form>-<state>-125.png.
std::vector<FormFit> FormsFit(std::span<const FormCase> cases);

}  // namespace orv
