#include "app/open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tollvane {

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TOpenDialog::Execute() {
  const QString folder =
      fileName_.isEmpty() ? QDir(InitialDir).absolutePath() : QFileInfo(fileName_).absolutePath();
  dialog_ = new QFileDialog(owner_, QString(), folder);
  QFileDialog& dialog = *dialog_;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // one item, no check that it exists
  dialog.setSizeGripEnabled(true);
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
    if (dialog_ != nullptr && dialog_->isVisible() && !path.isEmpty()) {
      emit SelectionChange(QDir::toNativeSeparators(path));
    }
  });

  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (dialog_ == nullptr) return false;  // destroyed while it was open
  if (accepted) {
    const QStringList chosen = dialog_->selectedFiles();
    if (!chosen.isEmpty()) fileName_ = chosen.first();
  }
  // Gone at once, and with it the directory model and its watch on the folder.
  QFileDialog* closed = dialog_;
  dialog_ = nullptr;
  delete closed;
  return accepted;
}

}  // namespace tollvane
