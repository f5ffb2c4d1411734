// The directory list box: the folders from the root down to the current one, then its subfolders.
#pragma once

#include "runtime/forms/controls/control.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace rt {

// Opening an entry (double click, or Enter on the selected one) makes it the current folder and
// raises Change. Subfolders are listed by name, hidden ones (a leading dot) left out, and the
// list follows folders that appear or vanish in the current folder while it is shown.
class DirListBox : public Control {
 public:
  struct Design {
    QString name;
    int index = -1;
    Rect rect;
    QString path;  // the process's current folder when empty
    int tabIndex = -1;
    bool visible = true;
    bool enabled = true;
    std::optional<FontSpec> font;
  };
  DirListBox(ControlHost& host, QWidget* parent, const Design& design);
  ~DirListBox() override;

  // The current folder as an absolute path, without a trailing '/' except for the root itself:
  // "/home/user/Pictures", "/".
  const QString& Path() const { return path_; }
  // Opens a folder (a relative path counts from the process's current folder) and raises Change
  // when the path differs. A path that names no folder raises kErrPathNotFound and changes nothing.
  void SetPath(const QString& path);
  // Reads the current folder's subfolders again.
  void Refresh();

  // The entries as shown, top to bottom, as absolute paths: the root, the folders down to the
  // current one, then its subfolders.
  const QStringList& Entries() const { return entries_; }
  int ListCount() const { return static_cast<int>(entries_.size()); }
  // The selected entry's position in Entries(); the current folder's unless the user moved on.
  int ListIndex() const;
  // Selects an entry without opening it; out of range raises kErrInvalidProperty.
  void SetListIndex(int at);

  bool TakesFocus() const override { return true; }
  void OnChange(Handler handler) { change_ = std::move(handler); }

  Design CurrentDesign() const;

 private:
  struct Impl;
  static QStringList SubfoldersOf(const QString& folder);
  void Rebuild(int selected);
  void Open(const QString& target);
  void FolderChanged();

  std::unique_ptr<Impl> impl_;
  QString path_;
  int chainLength_ = 0;  // how many of the entries lead from the root to the current folder
  QStringList entries_;
  Handler change_;
};

}  // namespace rt
