// Browse through the shared open dialog, and Exit.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/log_box.h"
#include "app/main_form.h"
#include "app/open_dialog.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

class TBrowseTest : public TFormTest {
  Q_OBJECT

 private:
  TModalWatch modalWatch_;

  // Opens the dialog with `browse`, lets `inDialog` drive it while it is open.
  void Browse(QPushButton* browse, std::function<void(QFileDialog&)> inDialog) {
    bool driven = false;
    modalWatch_.WhenShown([&](QWidget* modal) {
      QFileDialog* dialog = form_->OpenDialog1->Dialog();
      driven = dialog != nullptr && dialog == modal;
      if (driven) inDialog(*dialog);
      if (modal->isVisible()) modal->close();
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    QVERIFY(driven);
    // Gone with its directory model: nothing watches a folder once it is closed.
    QVERIFY(form_->OpenDialog1->Dialog() == nullptr);
    QVERIFY(form_->findChildren<QFileSystemModel*>().isEmpty());
  }

  // Selects `path` in the dialog's file list, as a click on it does.
  static void SelectInDialog(QFileDialog& dialog, const QString& path) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(list != nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    QVERIFY(model != nullptr);
    QModelIndex item;
    QTRY_VERIFY((item = model->index(path)).isValid());
    list->setCurrentIndex(item);
  }

  // What the dialog's file-name field holds.
  static QString FileNameField(QFileDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field != nullptr ? field->text() : QStringLiteral("<no field>");
  }

 private slots:
  void cleanup() {
    modalWatch_.Stop();
    TFormTest::cleanup();
  }

  void browseCopiesSelectionAndKeepsItOnCancel() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath("list.txt");
    WriteFile(list, "x");
    QVERIFY(form_->findChildren<QFileSystemModel*>().isEmpty());  // no dialog yet
    Browse(form_->Button1, [&](QFileDialog& dialog) {
      QVERIFY(!form_->findChildren<QFileSystemModel*>().isEmpty());
      QCOMPARE(dialog.directory().absolutePath(), QDir::currentPath());  // "." at first
      dialog.setDirectory(folder.path());
      SelectInDialog(dialog, list);
      // Behind the dialog, while it is open, with the system's own divider.
      QCOMPARE(form_->Edit1->text(), QDir::toNativeSeparators(list));
      dialog.reject();
    });
    QCOMPARE(form_->BrowseTarget, form_->Edit1);
    QCOMPARE(form_->Edit1->text(), QDir::toNativeSeparators(list));
    QCOMPARE(form_->Edit3->text(), QStringLiteral("Standardcfg.dat"));
    QVERIFY(form_->OpenDialog1->FileName().isEmpty());

    // The next dialog offers no file: the click above was cancelled.
    Browse(form_->Button2, [&](QFileDialog& dialog) {
      QCOMPARE(FileNameField(dialog), QString());
      QCOMPARE(dialog.directory().absolutePath(), QDir::currentPath());
      dialog.reject();
    });
    QCOMPARE(form_->Edit3->text(), QStringLiteral("Standardcfg.dat"));  // nothing selected
  }

  // The dialog keeps no record of the folders it visited: the settings
  // folder holds only what was there.
  void dialogLeavesNoRecord() {
    const QString settings = EmptySettingsFolder();
    QVERIFY(!settings.isEmpty());
    const auto listing = [&settings] {
      QStringList names;
      QDirIterator it(settings, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) names << it.next();
      return names;
    };
    const QStringList before = listing();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WriteFile(folder.filePath("list.txt"), "x");
    Browse(form_->Button1, [&](QFileDialog& dialog) {
      dialog.setDirectory(folder.path());
      SelectInDialog(dialog, folder.filePath("list.txt"));
      dialog.reject();
    });
    QCOMPARE(listing(), before);
    QVERIFY(!QFileInfo::exists(settings + "/QtProject.conf"));
  }

  void acceptedFileIsSharedByBothButtons() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath("first.txt");
    const QString second = folder.filePath("second.dat");
    WriteFile(first, "1");
    WriteFile(second, "2");
    Browse(form_->Button1, [&](QFileDialog& dialog) {
      dialog.setDirectory(folder.path());
      SelectInDialog(dialog, first);
      SelectInDialog(dialog, second);
      static_cast<QDialog&>(dialog).accept();  // as the Open button does
    });
    QCOMPARE(form_->Edit1->text(), QDir::toNativeSeparators(second));
    QCOMPARE(form_->OpenDialog1->FileName(), second);

    QStringList offered;
    Browse(form_->Button2, [&](QFileDialog& dialog) {
      offered = dialog.selectedFiles();
      QCOMPARE(FileNameField(dialog), QStringLiteral("second.dat"));
      QTest::qWait(100);  // the folder loads: no selection of the user's yet
      QCOMPARE(form_->Edit3->text(), QStringLiteral("Standardcfg.dat"));
      SelectInDialog(dialog, first);
      dialog.reject();
    });
    QCOMPARE(offered, QStringList{second});
    QCOMPARE(form_->Edit3->text(), QDir::toNativeSeparators(first));
    QCOMPARE(form_->Edit1->text(), QDir::toNativeSeparators(second));
    QCOMPARE(form_->OpenDialog1->FileName(), second);  // a cancel keeps the accepted path

    // The dialog then offers the accepted file again, not the one clicked before the cancel.
    Browse(form_->Button1, [&](QFileDialog& dialog) {
      offered = dialog.selectedFiles();
      QCOMPARE(FileNameField(dialog), QStringLiteral("second.dat"));
      dialog.reject();
    });
    QCOMPARE(offered, QStringList{second});
    QCOMPARE(form_->Edit1->text(), QDir::toNativeSeparators(second));
  }

  void exitClosesTheWindow() {
    form_->Memo1->Append("unsaved text");
    QTest::mouseClick(form_->Button4, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
  }
};

}  // namespace

std::unique_ptr<QObject> MakeBrowseTest() { return std::make_unique<TBrowseTest>(); }

}  // namespace tollvane::testing

#include "browse_test.moc"
