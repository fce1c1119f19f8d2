// The file-open dialog shared by both Browse buttons.
//
// `Execute` builds a non-native QFileDialog, shows it modally and destroys it
// when it closes: the dialog's directory model watches its folder, and nothing
// may watch a folder (where a run writes thousands of files) while no dialog
// is shown. What outlives the dialog is kept here: `FileName`, the full path
// of the file accepted last (empty at start), and `InitialDir`.
//
// The dialog picks one file, existing or not, from every file of a folder. It
// opens in the folder `InitialDir` (resolved at that moment) while no file has
// been accepted yet, afterwards with `FileName` as its selection. Only a
// confirmed choice changes `FileName`; cancelling leaves it as it was.
//
// `SelectionChange` reports the full path of each item the user selects while
// the dialog is open, with the system's own divider ("\" on Windows, where
// Qt's dialog gives "/"). It relays QFileDialog::currentChanged, leaving out the
// empty path the list reports when it loses its current item (on opening, or
// on a change of folder): those are not selections.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tollvane {

class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  // The dialog opens over `owner`.
  explicit TOpenDialog(QWidget* owner);

  // Shows the dialog modally; true when a file was confirmed.
  bool Execute();

  const QString& FileName() const { return fileName_; }
  QString InitialDir = QStringLiteral(".");

  // The dialog while Execute shows it, else null.
  QFileDialog* Dialog() const { return dialog_; }

 signals:
  void SelectionChange(const QString& path);

 private:
  QWidget* owner_;
  QPointer<QFileDialog> dialog_;
  QString fileName_;  // full path of the file accepted last; empty at start
};

}  // namespace tollvane
