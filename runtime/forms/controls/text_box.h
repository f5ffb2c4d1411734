// A text box, single-line or multi-line: its text, its selection, and Change only on a real change.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace rt {

// A text box, single-line or multi-line. Change is raised only when the text really differs,
// at once and nested inside SetText; while an input method is composing, nothing is raised
// until the text is committed. A multi-line box reads and writes its line breaks as CR LF.
class TextBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    QString text;
    Rect rect;
    bool multiLine = false;
    ScrollBars scrollBars = ScrollBars::None;
    Align align = Align::Left;
    bool locked = false;
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
    bool operator==(const Design&) const = default;
  };
  TextBox(ControlHost& host, QWidget* parent, const Design& design);
  ~TextBox() override;

  const QString& Text() const { return text_; }
  // Keeps the scroll position and the cursor where the new text allows.
  void SetText(const QString& text);
  bool MultiLine() const { return multiLine_; }
  bool Locked() const { return locked_; }
  void SetLocked(bool locked);
  ScrollBars GetScrollBars() const { return scrollBars_; }
  // The selection, counted in characters from 0 as the text reads.
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  bool TakesFocus() const override { return true; }

  void OnChange(Handler handler) { change_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  struct Impl;
  void TakeTextFromWidget();
  void ReplaceChangedPart(const QString& wanted);
  void RaiseChange();

  std::unique_ptr<Impl> impl_;
  QString text_;
  bool multiLine_;
  ScrollBars scrollBars_;
  Align align_;
  bool locked_;
  Handler change_;
};

}  // namespace rt
