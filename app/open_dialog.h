// The file-open dialog shared by both Browse buttons.
//
// A non-native QFileDialog that picks one file, existing or not, from every
// file of a folder. `Execute` shows it modally: in the folder `InitialDir`
// (resolved at that moment) while no file has been accepted yet, afterwards
// with the last accepted path, `FileName`, as its selection. Only a confirmed
// choice changes `FileName`; cancelling leaves it as it was.
//
// `SelectionChange` reports the full path of each item the user selects while
// the dialog is open. It relays QFileDialog::currentChanged, leaving out the
// empty path the list reports when it loses its current item (on opening, or
// on a change of folder): those are not selections.
#pragma once

#include <QFileDialog>
#include <QString>

namespace tollvane {

class TOpenDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TOpenDialog(QWidget* parent = nullptr);

  // Shows the dialog modally; true when a file was confirmed.
  bool Execute();

  const QString& FileName() const { return fileName_; }
  QString InitialDir = QStringLiteral(".");

 signals:
  void SelectionChange(const QString& path);

 private:
  QString fileName_;  // full path of the file accepted last; empty at start
};

}  // namespace tollvane
