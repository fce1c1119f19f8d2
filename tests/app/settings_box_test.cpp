// The window at start-up with a settings file that cannot be used: an error
// box naming the file and the reason, then an empty key box, never the preset.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "app/log_box.h"
#include "app/main_form.h"
#include "tests/app/window_test_support.h"
#include "tests/support/settings_folder.h"

namespace tollvane::testing {

namespace {

class TSettingsBoxTest : public QObject {
  Q_OBJECT

 private:
  // A window started over the settings file `text` in the folder `config`:
  // the file's path into `settings`, with the system's own divider as the
  // window shows it, the error box shown at start into `box`. The folder is
  // named as the system names it (APPDATA holds "\" on Windows).
  static std::unique_ptr<TForm1> StartOver(const QTemporaryDir& config, const QByteArray& text,
                                           QString& settings, TShownBox& box) {
    QDir(config.path()).mkpath("tollvane");
    WriteFile(config.filePath("tollvane/tollvane.conf"), text);
    settings = QDir::toNativeSeparators(config.filePath("tollvane/tollvane.conf"));
    const TSettingsFolder folder(QDir::toNativeSeparators(config.path()).toStdString());
    TModalWatch watch;
    std::unique_ptr<TForm1> form;
    box = ExpectErrorBox(watch, [&] { form = std::make_unique<TForm1>(); });
    return form;
  }

 private slots:
  void unusableSettingsShowAnErrorBoxAndAnEmptyKeyBox() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QString settings;
    TShownBox box;
    const std::unique_ptr<TForm1> form =
        StartOver(config, "[General]\nDefaultKey=Fjord5720\n", settings, box);

    QCOMPARE(box.Text, "The settings file " + settings +
                           " cannot be used: DefaultKey is longer than 8 characters. Type the "
                           "key into the key box.");
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QVERIFY(form != nullptr);
    QCOMPARE(form->Edit4->text(), QString());
    QCOMPARE(form->Edit4->maxLength(), 8);
  }

  // After such a box, Start with a cipher and the empty key box shows the
  // settings error again and runs nothing; a typed key or no encryption runs.
  void startAfterASettingsErrorWaitsForAKey() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QString settings;
    TShownBox atStart;
    const std::unique_ptr<TForm1> form =
        StartOver(config, "[General]\ndefaultkey=Tr33top\n", settings, atStart);
    TModalWatch watch;
    QCOMPARE(atStart.Text, "The settings file " + settings +
                               " cannot be used: line 2: unknown setting defaultkey (did you "
                               "mean DefaultKey?). Type the key into the key box.");

    std::vector<std::pair<TEncryptionMethod, std::string>> runs;
    form->RunGeneration = [&](const TRunRequest& run, TGenerationLog& log, TGenerationObserver&) {
      runs.emplace_back(run.Settings.Method, run.Settings.KeyText);
      log.AddLine("ran");
      return TGenerationSummary{};
    };
    form->Memo1->setPlainText("typed by the user");
    for (QRadioButton* option : {form->RadioButton1, form->RadioButton2}) {
      option->setChecked(true);
      const TShownBox again = ExpectErrorBox(watch, [&] { form->Button3->click(); });
      QCOMPARE(again.Text, atStart.Text);
      QCOMPARE(form->Memo1->toPlainText(), QString("typed by the user"));
    }
    QVERIFY(runs.empty());

    form->RadioButton3->setChecked(true);
    form->Button3->click();
    QVERIFY(WaitForRunEnd(*form));
    form->RadioButton1->setChecked(true);
    QTest::keyClicks(form->Edit4, "Tr33top");
    form->Button3->click();
    QVERIFY(WaitForRunEnd(*form));
    const std::vector<std::pair<TEncryptionMethod, std::string>> expected{{emNone, ""},
                                                                          {emDES, "Tr33top"}};
    QVERIFY(runs == expected);
  }
};

}  // namespace

}  // namespace tollvane::testing

int main(int argc, char** argv) {
  tollvane::testing::EmptySettingsFolder();
  tollvane::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  tollvane::testing::TSettingsBoxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_box_test.moc"
