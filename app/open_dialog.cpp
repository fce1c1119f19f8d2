#include "app/open_dialog.h"

#include <QDir>

namespace tollvane {

TOpenDialog::TOpenDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);  // one item, no check that it exists
  setSizeGripEnabled(true);
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
    if (isVisible() && !path.isEmpty()) emit SelectionChange(path);
  });
}

bool TOpenDialog::Execute() {
  if (fileName_.isEmpty()) {
    setDirectory(QDir(InitialDir).absolutePath());
    selectFile(QString());
  } else {
    selectFile(fileName_);
  }
  if (exec() != QDialog::Accepted) return false;
  const QStringList chosen = selectedFiles();
  if (!chosen.isEmpty()) fileName_ = chosen.first();
  return true;
}

}  // namespace tollvane
