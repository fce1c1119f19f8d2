// Browse through the shared open dialog, and Exit.
#include <QDir>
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

namespace tollvane::test {

namespace {

class TBrowseTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form_;
  TModalWatch modalWatch_;

  // Opens the dialog with `browse`, lets `inDialog` drive it while it is open.
  void Browse(QPushButton* browse, std::function<void(TOpenDialog&)> inDialog) {
    bool driven = false;
    modalWatch_.WhenShown([&](QWidget* modal) {
      auto* dialog = qobject_cast<TOpenDialog*>(modal);
      driven = dialog == form_->OpenDialog1;
      if (driven) inDialog(*dialog);
      if (modal->isVisible()) modal->close();
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    QVERIFY(driven);
  }

  // Selects `path` in the dialog's file list, as a click on it does.
  static void SelectInDialog(TOpenDialog& dialog, const QString& path) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(list != nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    QVERIFY(model != nullptr);
    QModelIndex item;
    QTRY_VERIFY((item = model->index(path)).isValid());
    list->setCurrentIndex(item);
  }

 private slots:
  void init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    modalWatch_.Stop();
    form_.reset();
  }

  void browseCopiesSelectionAndKeepsItOnCancel() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath("list.txt");
    WriteFile(list, "x");
    Browse(form_->Button1, [&](TOpenDialog& dialog) {
      QCOMPARE(dialog.directory().absolutePath(), QDir::currentPath());  // "." at first
      dialog.setDirectory(folder.path());
      SelectInDialog(dialog, list);
      QCOMPARE(form_->Edit1->text(), list);  // behind the dialog, while it is open
      dialog.reject();
    });
    QCOMPARE(form_->BrowseTarget, form_->Edit1);
    QCOMPARE(form_->Edit1->text(), list);
    QCOMPARE(form_->Edit3->text(), QStringLiteral("Standardcfg.dat"));
    QVERIFY(form_->OpenDialog1->FileName().isEmpty());

    Browse(form_->Button2, [&](TOpenDialog& dialog) { dialog.reject(); });
    QCOMPARE(form_->Edit3->text(), QStringLiteral("Standardcfg.dat"));  // nothing selected
  }

  void acceptedFileIsSharedByBothButtons() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath("first.txt");
    const QString second = folder.filePath("second.dat");
    WriteFile(first, "1");
    WriteFile(second, "2");
    Browse(form_->Button1, [&](TOpenDialog& dialog) {
      dialog.setDirectory(folder.path());
      SelectInDialog(dialog, first);
      SelectInDialog(dialog, second);
      static_cast<QDialog&>(dialog).accept();  // as the Open button does
    });
    QCOMPARE(form_->Edit1->text(), second);
    QCOMPARE(form_->OpenDialog1->FileName(), second);

    QStringList offered;
    Browse(form_->Button2, [&](TOpenDialog& dialog) {
      offered = dialog.selectedFiles();
      QTest::qWait(100);  // the folder loads: no selection of the user's yet
      QCOMPARE(form_->Edit3->text(), QStringLiteral("Standardcfg.dat"));
      SelectInDialog(dialog, first);
      dialog.reject();
    });
    QCOMPARE(offered, QStringList{second});
    QCOMPARE(form_->Edit3->text(), first);
    QCOMPARE(form_->Edit1->text(), second);
    QCOMPARE(form_->OpenDialog1->FileName(), second);  // a cancel keeps the accepted path
  }

  void exitClosesTheWindow() {
    form_->Memo1->Append("unsaved text");
    QTest::mouseClick(form_->Button4, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
  }
};

}  // namespace

std::unique_ptr<QObject> MakeBrowseTest() { return std::make_unique<TBrowseTest>(); }

}  // namespace tollvane::test

#include "browse_test.moc"
