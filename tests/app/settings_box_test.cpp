// The window at start-up with a settings file that cannot be used: an error
// box naming the file and the reason, then an empty key box, never the preset.
#include <memory>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "app/main_form.h"
#include "tests/app/window_test_support.h"

namespace tollvane::test {

namespace {

class TSettingsBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void unusableSettingsShowAnErrorBoxAndAnEmptyKeyBox() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(QDir(config.path()).mkpath("tollvane"));
    const QString settings = config.filePath("tollvane/tollvane.conf");
    WriteFile(settings, "[General]\nDefaultKey=Fjord5720\n");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    TModalWatch watch;
    std::unique_ptr<TForm1> form;
    const TShownBox box = ExpectErrorBox(watch, [&] { form = std::make_unique<TForm1>(); });
    qputenv("XDG_CONFIG_HOME", saved);

    QCOMPARE(box.Text, "The settings file " + settings +
                           " cannot be used: DefaultKey is longer than 8 characters. Type the "
                           "key into the key box.");
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QVERIFY(form != nullptr);
    QCOMPARE(form->Edit4->text(), QString());
    QCOMPARE(form->Edit4->maxLength(), 8);
  }
};

}  // namespace

}  // namespace tollvane::test

int main(int argc, char** argv) {
  tollvane::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  tollvane::test::TSettingsBoxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_box_test.moc"
