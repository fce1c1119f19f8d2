// The window as it starts: texts, places, fonts, tab order, the key box.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "app/log_box.h"
#include "app/main_form.h"
#include "app/open_dialog.h"
#include "tests/app/window_test_support.h"
#include "tests/support/settings_folder.h"

namespace tollvane::testing {

namespace {

// Checks the main window's start texts, places, fonts, tab order, keyboard and mouse clicks, its
// fit to a screen, and the key box. Qt Test runs the private slots one by one; a slot ending in
// _data fills a table, and its namesake runs once per row and fetches the columns by name. Most
// slots work on form_ from the base fixture, while fitsTheScreen and keyBoxShowsDefaultKeySetting
// build a TForm1 of their own. Slots that read the focused control first make the window active.
QString CaptionOf(const QWidget* control) {
  // A cast gives null for another kind of control, so the checks fall through in turn. Edit boxes,
  // the memo and the progress bar reach the end and give an empty string, which equals the "" in
  // their rows.
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* frame = qobject_cast<const QGroupBox*>(control)) return frame->title();
  return {};
}

class TFormLayoutTest : public TFormTest {
  Q_OBJECT

 private slots:
  void startState() {
    const TForm1& f = *form_;
    QCOMPARE(f.windowTitle(), QStringLiteral("Tollvane Version 1.5.2 "));
    QCOMPARE(f.Edit1->text(), QStringLiteral("MACLIST.TXT"));
    QCOMPARE(f.Edit3->text(), QStringLiteral("Standardcfg.dat"));
    QCOMPARE(f.Edit2->text(), QString());
    QVERIFY(f.Edit1->isReadOnly() && f.Edit3->isReadOnly() && !f.Edit4->isReadOnly());
    // isHidden tells whether the control itself is hidden, so the result does not depend on the
    // window being on screen.
    QVERIFY(f.Edit2->isHidden() && f.Label2->isHidden());
    // The progress band shows from the first Start on; the update box is off.
    QVERIFY(f.ProgressBar1->isHidden() && f.Label6->isHidden());
    QVERIFY(!f.CheckBox1->isChecked() && f.CheckBox1->isEnabled());
    QCOMPARE(f.Edit4->text(), QStringLiteral("Fjord572"));  // no settings file: the preset
    QCOMPARE(f.Edit4->echoMode(), QLineEdit::Password);
    // The mask has one character for each character of the key, so the eight here also confirm the
    // preset's length.
    QCOMPARE(f.Edit4->displayText(), QStringLiteral("********"));
    QCOMPARE(f.Edit4->maxLength(), 8);
    QVERIFY(f.RadioButton1->isChecked());
    QVERIFY(!f.RadioButton2->isChecked() && !f.RadioButton3->isChecked());
    QVERIFY(f.Memo1->LogBytes().empty());
    QVERIFY(!f.Memo1->isReadOnly());
    QCOMPARE(f.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(f.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // In a dialog a default or auto-default button takes an Enter pressed in an edit box.
    // enterClicksFocusedButton checks the behaviour that rests on this.
    for (const QPushButton* button : {f.Button1, f.Button2, f.Button3, f.Button4}) {
      QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    QVERIFY(f.BrowseTarget == nullptr);
    QVERIFY(f.OpenDialog1->FileName().isEmpty());
    QVERIFY(!f.windowIcon().isNull());
    // fitsTheScreen takes this place and size as its starting point, and its expected values are
    // worked out from them.
    QCOMPARE(f.pos(), QPoint(202, 163));
    QCOMPARE(f.size(), QSize(695, 438));
  }

  void controlPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    // The escaped bytes are the full-width colon in UTF-8, so fromUtf8 has to read them. Of a
    // label's place just the corner is compared, because its size comes from the font.
    QTest::newRow("Label1") << "Label1" << QRect(80, 64, 173, 19)
                            << QString::fromUtf8("Please Select MAC file\xEF\xBC\x9A");
    QTest::newRow("Label2") << "Label2" << QRect(80, 24, 168, 19)
                            << QString::fromUtf8("Please Input file prefix\xEF\xBC\x9A");
    QTest::newRow("Label3") << "Label3" << QRect(64, 104, 195, 19)
                            << QString::fromUtf8("Please Select Standard file\xEF\xBC\x9A");
    QTest::newRow("Label4") << "Label4" << QRect(136, 136, 113, 19) << "Encryption Key :";
    QTest::newRow("Label5") << "Label5" << QRect(400, 136, 254, 19)
                            << "(8 characters /  Current is default key)";
    QTest::newRow("Edit1") << "Edit1" << QRect(264, 64, 249, 21) << "";
    QTest::newRow("Edit4") << "Edit4" << QRect(264, 136, 121, 21) << "";
    QTest::newRow("Button2") << "Button2" << QRect(528, 104, 49, 25) << "Browse";
    QTest::newRow("Memo1") << "Memo1" << QRect(80, 168, 433, 249) << "";
    QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(520, 176, 145, 97) << "Encryption";
    QTest::newRow("RadioButton2") << "RadioButton2" << QRect(528, 224, 113, 17) << "RC4 Encryption";
    QTest::newRow("RadioButton3") << "RadioButton3" << QRect(528, 248, 113, 17) << "No Encryption";
    QTest::newRow("Button4") << "Button4" << QRect(528, 360, 89, 33) << "Exit";
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(528, 284, 137, 17) << "Update changed files";
    // The bar covers y 14 to 31 and so shares its strip with Label2, which begins at y 24. The two
    // fit in one layout because Label2 is hidden.
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(80, 14, 433, 18) << "";
  }
  void controlPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    // The places are in window coordinates, so the controls must be direct children of the window.
    // That holds for the radio buttons too: RadioButton2 at (528, 224) lies over RadioGroup1 but
    // is not its child.
    const auto* control = form_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control != nullptr);
    QCOMPARE(CaptionOf(control), caption);
    if (qobject_cast<const QLabel*>(control) == nullptr) {
      QCOMPARE(control->geometry(), place);
      return;
    }
    // A label keeps its place, takes its caption's size and stays clear of the
    // control to its right.
    QCOMPARE(control->pos(), place.topLeft());
    // The caption's width depends on the fonts of the machine, so the size is held against the
    // label's own hint instead of the numbers in the row.
    QCOMPARE(control->size(), control->sizeHint());
    const int clearUpTo = name == "Label5" ? 695 : 264;  // the window's edge, or the edit boxes
    // right() is the last column inside the label, hence the strict comparison. Label3 starts at
    // 64 and may be 200 wide: 64 + 200 - 1 = 263, just short of 264.
    QVERIFY2(control->geometry().right() < clearUpTo, qPrintable(name));
  }

  void controlsStayWhenResized() {
    // The geometries are keyed by object name, so two controls with one name would overwrite each
    // other here. A name missing from the map gives a null QRect, which fails the comparison
    // below.
    QHash<QString, QRect> before;
    for (const QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      before[control->objectName()] = control->geometry();
    }
    form_->resize(1000, 700);
    form_->showMaximized();
    // Lets the event loop deliver the resize and the change of window state before the places are
    // read again.
    QTest::qWait(20);
    for (const QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QCOMPARE(control->geometry(), before.value(control->objectName()));
    }
  }

  void fonts() {
    const TForm1& f = *form_;
    for (const QLabel* label : {f.Label1, f.Label2, f.Label3, f.Label4, f.Label5}) {
      // family() returns the family asked for, not the one the system found, so this holds on a
      // machine without the font.
      QCOMPARE(label->font().family(), QStringLiteral("Times New Roman"));
      QVERIFY(label->font().bold());
      // pixelSize() is -1 for a font set in points, so this also requires a size given in pixels.
      QCOMPARE(label->font().pixelSize(), 16);
      const QColor expected = label == f.Label5 ? QColor(Qt::red) : QColor(0, 0, 128);
      QCOMPARE(label->palette().color(QPalette::WindowText), expected);
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    // The casts give the pointers one type, without which the braced list could not be deduced.
    for (const QWidget* control :
         {static_cast<QWidget*>(f.Edit1), static_cast<QWidget*>(f.Memo1),
          static_cast<QWidget*>(f.Button3), static_cast<QWidget*>(f.RadioButton1)}) {
      QCOMPARE(control->font().family(), QStringLiteral("MS Sans Serif"));
      QCOMPARE(control->font().pixelSize(), 11);
      QVERIFY(!control->font().bold());
    }
  }

  void tabOrder() {
    // Focus takes effect in the active window. Without the wait focusWidget() could be null when
    // the first key is sent.
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Sends the key to whatever has the focus at that moment and notes where it went. The starting
    // control is not in the result unless the walk comes back to it.
    const auto walk = [](QWidget* from, int steps, Qt::Key key = Qt::Key_Tab) {
      from->setFocus();
      QStringList visited;
      for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        visited << QApplication::focusWidget()->objectName();
      }
      return visited;
    };
    // Only the checked option is a tab stop; the hidden prefix box is none.
    // The check box "Update changed files" joins at the end.
    QCOMPARE(walk(form_->Edit1, 1, Qt::Key_Backtab), QStringList({"CheckBox1"}));
    // Ten steps lead back to Edit1, so the ring has ten stops. Edit4 following Memo1 shows that
    // Tab leaves the log box instead of typing a tab into it.
    QCOMPARE(walk(form_->Edit1, 10),
             QStringList({"Edit3", "Button1", "Button2", "Button3", "Button4", "Memo1", "Edit4",
                          "RadioButton1", "CheckBox1", "Edit1"}));
    // Checking another option must move the group's tab stop with it, seen here from both sides:
    // Tab from Edit4 and Backtab from CheckBox1.
    QTest::mouseClick(form_->RadioButton3, Qt::LeftButton);
    QCOMPARE(walk(form_->Edit4, 3), QStringList({"RadioButton3", "CheckBox1", "Edit1"}));
    QCOMPARE(walk(form_->CheckBox1, 1, Qt::Key_Backtab), QStringList({"RadioButton3"}));
    QTest::keyClick(form_->RadioButton3, Qt::Key_Up);  // an arrow key checks and moves
    QVERIFY(form_->RadioButton2->isChecked());
    QCOMPARE(walk(form_->Edit4, 1), QStringList({"RadioButton2"}));
  }

  // The captions of Label1 and Label3 end in a full-width colon from a
  // fallback font; their text still starts where Label4's does, level with
  // the top of the boxes beside them.
  void labelsInLine() {
    // Gives the first row, from the top, with a pixel unlike the background, or -1 for a blank
    // label. The bottom right pixel stands for the background, so no glyph may reach that corner.
    const auto inkTop = [](QLabel* label) {
      const QImage image = label->grab().toImage();
      const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y) != background) return y;
        }
      }
      return -1;
    };
    const int top = inkTop(form_->Label4);
    // Three blank labels would all give -1 and compare equal, so the reference must have ink.
    QVERIFY(top >= 0);
    QCOMPARE(inkTop(form_->Label1), top);
    QCOMPARE(inkTop(form_->Label3), top);
  }

  // The window goes no smaller than the controls reach; they keep their places.
  void minimumSizeHoldsTheLayout() {
    QRect reach;
    for (const QWidget* control : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Hidden controls, such as the progress band before the first Start, do not count towards
      // the minimum size.
      if (control->isVisible()) reach |= control->geometry();
    }
    // right() and bottom() name the last pixel inside, so a size needs one more. Memo1 covers y
    // 168 to 416 and thus asks for a height of at least 417.
    QCOMPARE(form_->minimumSize(), QSize(reach.right() + 1, reach.bottom() + 1));
    form_->resize(100, 100);
    // Qt holds a resize to the minimum size, so the request for 100 by 100 must end exactly there.
    QCOMPARE(form_->size(), form_->minimumSize());
    QVERIFY(form_->rect().contains(form_->Button4->geometry()));
    QCOMPARE(form_->Button3->geometry(), QRect(528, 312, 89, 33));
  }

  // Enter and the keypad's Enter click the focused button and no other; Space
  // too. In an edit box Enter clicks nothing.
  void enterClicksFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clicked");
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"}) {
      // The name goes in twice, as the control to focus and as the button expected to click. An
      // empty third column means that no click may come.
      QTest::addRow("Enter on %s", button) << button << int(Qt::Key_Return) << button;
      QTest::addRow("keypad Enter on %s", button) << button << int(Qt::Key_Enter) << button;
    }
    QTest::newRow("Space on Button3") << "Button3" << int(Qt::Key_Space) << "Button3";
    QTest::newRow("Enter in Edit4") << "Edit4" << int(Qt::Key_Return) << "";
    QTest::newRow("keypad Enter in Edit1") << "Edit1" << int(Qt::Key_Enter) << "";
  }
  void enterClicksFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, clicked);
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->RunGeneration = [](const TRunRequest&, TGenerationLog&, TGenerationObserver&) {
      return TGenerationSummary{};
    };
    TModalWatch closeDialog;
    // Set up before the key is sent, because a modal window opened by the click could keep
    // keyClick from returning until it is closed.
    closeDialog.WhenShown([](QWidget* modal) { modal->close(); });
    QStringList clicks;
    // Listening to all four buttons shows a click on the wrong one as well.
    for (QPushButton* button : {form_->Button1, form_->Button2, form_->Button3, form_->Button4}) {
      connect(button, &QPushButton::clicked, this,
              [&clicks, button] { clicks << button->objectName(); });
    }
    QWidget* target = form_->findChild<QWidget*>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, and the main Enter as
    // Key_Return without it.
    const auto modifier = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(target, Qt::Key(key), modifier);
    // Comparing the whole list also catches a button that clicks twice for one key.
    QCOMPARE(clicks, clicked.isEmpty() ? QStringList() : QStringList{clicked});
  }

  // A key held down on a button clicks it once. A keyboard's repeat comes as
  // a release and a press at one instant, marked as a repeat or not: the
  // platform cannot always tell when the window was busy.
  void heldKeyClicksOnce_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void heldKeyClicksOnce() {
    QFETCH(int, key);
    int clicks = 0;
    connect(form_->Button3, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    // Static, so that time goes on from row to row. A row's last event is at now + 2100 and the
    // next row starts 10000 later, so its first press cannot pass for a repeat of the row before.
    static quint64 now = 1000;  // the keyboard's clock, forward through the rows
    // Builds the event by hand, since the test needs its own timestamp and its own choice of the
    // repeat mark.
    const auto send = [&](QEvent::Type type, quint64 time, bool marked) {
      const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
      QKeyEvent event(type, key, Qt::NoModifier, text, marked);
      event.setTimestamp(now + time);
      QApplication::sendEvent(form_->Button3, &event);
    };
    // The key is down from 0 to 600. The pairs at 500 and 540 share one instant and are repeats;
    // the release at 600 has no press beside it and ends the hold. A plain QPushButton clicks when
    // Space is released, so the unmarked release at 500 would count as an extra click.
    send(QEvent::KeyPress, 0, false);
    send(QEvent::KeyRelease, 500, false);  // repeats the platform did not mark
    send(QEvent::KeyPress, 500, false);
    send(QEvent::KeyRelease, 540, true);  // and repeats it did
    send(QEvent::KeyPress, 540, true);
    send(QEvent::KeyRelease, 600, false);  // let go
    QCOMPARE(clicks, 1);
    send(QEvent::KeyPress, 2000, false);  // pressed again
    send(QEvent::KeyRelease, 2100, false);
    QCOMPARE(clicks, 2);
    now += 10000;
  }

  // A press on an unchecked option dragged off before release checks nothing
  // and leaves the tab stop with the checked option.
  void optionPressDraggedOffKeepsTheTabStop() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The events go to the window, not to a control, so Qt routes them as it does real ones: the
    // control that took the press also gets the release, wherever the pointer is by then.
    QWindow* window = form_->windowHandle();
    const auto centre = [this](QWidget* control) {
      return control->mapTo(form_.get(), control->rect().center());
    };
    // RadioButton2 has to be checked first, so that the press that follows lands on an unchecked
    // option.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(form_->RadioButton2));
    QVERIFY(form_->RadioButton2->isChecked());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre(form_->RadioButton1));
    QTest::mouseMove(window, centre(form_->Button3));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre(form_->Button3));
    QVERIFY(form_->RadioButton2->isChecked() && !form_->RadioButton1->isChecked());
    // Looks for the tab stop from both neighbours of the group, forwards from Edit4 and backwards
    // from CheckBox1. Both must land on the checked option.
    const QStringList stops = [&] {
      QStringList names;
      for (QWidget* from :
           {static_cast<QWidget*>(form_->Edit4), static_cast<QWidget*>(form_->CheckBox1)}) {
        from->setFocus();
        QTest::keyClick(from, from == form_->Edit4 ? Qt::Key_Tab : Qt::Key_Backtab);
        names << QApplication::focusWidget()->objectName();
      }
      return names;
    }();
    QCOMPARE(stops, QStringList({"RadioButton2", "RadioButton2"}));
  }

  // On a screen too small for it the window moves just enough to fit and goes
  // no larger than the free area; its controls stay reachable.
  void fitsTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("controlsMoved");
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QPoint(202, 163) << QSize(695, 438)
                               << false;
    // With a frame of 8 by 27 the window takes 703 by 465. From (202, 163) it must move back to
    // 800 - 703 = 97 and 600 - 465 = 135.
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << QPoint(97, 135) << QSize(695, 438)
                             << false;
    // The area does not start at the origin: x rises to its left edge, 1920, and y falls to 30 +
    // 480 - 465 = 45.
    QTest::newRow("a panel and a second screen")
        << QRect(1920, 30, 800, 480) << QPoint(1920, 45) << QSize(695, 438) << false;
    // Scale 2 halves the screen to 640 by 512. The width shrinks to 640 - 8 = 632, so controls
    // must move, while the height still fits with y at 512 - 465 = 47.
    QTest::newRow("1280x1024 at scale 2")
        << QRect(0, 0, 640, 512) << QPoint(0, 47) << QSize(632, 438) << true;
    // Neither side fits: 512 - 8 = 504 and 384 - 27 = 357, with the window in the corner of the
    // area.
    QTest::newRow("1024x768 at scale 2")
        << QRect(0, 0, 512, 384) << QPoint(0, 0) << QSize(504, 357) << true;
  }
  void fitsTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QFETCH(QSize, size);
    QFETCH(bool, controlsMoved);
    TForm1 form;
    const QRect start = form.Button3->geometry();
    // The free area is passed in, so the result does not depend on the screen the test runs on.
    form.FitToScreen(available);
    QCOMPARE(form.pos(), place);
    QCOMPARE(form.size(), size);
    QCOMPARE(form.Button3->geometry() != start, controlsMoved);
    const QSize room = available.size() - QSize(8, 27);  // the frame
    QVERIFY(form.minimumWidth() <= room.width() && form.minimumHeight() <= room.height());
    // The minimum size is the strictest case: the controls must stay inside even when the user
    // makes the window as small as it goes.
    const QRect client(QPoint(0, 0), form.minimumSize());
    for (const QWidget* control :
         {static_cast<QWidget*>(form.Edit1), static_cast<QWidget*>(form.Button1),
          static_cast<QWidget*>(form.Edit4), static_cast<QWidget*>(form.Memo1),
          static_cast<QWidget*>(form.RadioButton3), static_cast<QWidget*>(form.Button3),
          static_cast<QWidget*>(form.Button4)}) {
      QVERIFY2(client.contains(control->geometry()), qPrintable(control->objectName()));
    }
    // The progress band, hidden until the first Start, stays inside as well.
    for (const QWidget* band :
         {static_cast<QWidget*>(form.ProgressBar1), static_cast<QWidget*>(form.Label6)}) {
      // Measured against the current size, not the minimum, since the minimum is taken from
      // visible controls.
      QVERIFY2(QRect(QPoint(0, 0), form.size()).contains(band->geometry()),
               qPrintable(band->objectName()));
    }
    // Moved controls must not run into each other. In the full layout Memo1 ends at column 512 and
    // RadioGroup1 begins at 520.
    QVERIFY(form.Memo1->geometry().right() < form.RadioGroup1->x());
    QVERIFY(form.Edit1->geometry().right() < form.Button1->x());
  }

  // The key box starts with the DefaultKey setting that the command line reads too.
  void keyBoxShowsDefaultKeySetting() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(QDir(config.path()).mkpath("tollvane"));
    // The accented letter is written as the single Latin-1 byte E9. The comparison below spells
    // the same letter in UTF-8, so the setting must be read as Latin-1.
    WriteFile(config.filePath("tollvane/tollvane.conf"), "[General]\nDefaultKey=R\xE9seau1\n");
    // The settings folder object lives just while the form is built, so the form has to take the
    // key in its constructor.
    const std::unique_ptr<TForm1> form = [&config] {
      const TSettingsFolder folder(config.path().toStdString());
      return std::make_unique<TForm1>();
    }();
    QCOMPARE(form->Edit4->text(), QString::fromUtf8("R\xC3\xA9seau1"));
    // Seven characters give seven mask signs; the accented letter counts once.
    QCOMPARE(form->Edit4->displayText(), QStringLiteral("*******"));
  }

  void keyBoxInput_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("ninth refused") << ""
                                   << "abcdefghi"
                                   << "abcdefgh";
    QTest::newRow("default key full") << "Fjord572"
                                      << "x"
                                      << "Fjord572";
    QTest::newRow("Latin-1 taken")
        << "" << QString::fromUtf8("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9");
    QTest::newRow("euro refused") << "ab" << QString::fromUtf8("\xE2\x82\xAC") << "ab";
    // A refused character is dropped alone: those typed before and after it stay.
    QTest::newRow("CJK refused") << "" << QString::fromUtf8("k\xE9\x8D\xB5y") << "ky";
  }
  void keyBoxInput() {
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QLineEdit& key = *form_->Edit4;
    key.setText(start);
    key.setFocus();
    // Puts the cursor at the end with nothing selected, so that typing adds to the start text
    // instead of replacing it.
    key.end(false);
    for (const QChar c : typed) {
      // The character travels as the event's text, which is what the edit box inserts; the key
      // code carries no meaning here.
      QTest::sendKeyEvent(QTest::Click, &key, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(key.text(), result);
    key.insert(QString::fromUtf8("\xE2\x82\xAC"));  // pasted text passes the same check
    // In the first two rows the box is full, and its length alone would refuse the insert. The
    // later rows have room, so there the character itself must be refused.
    QCOMPARE(key.text(), result);
  }

  void keyBoxTypedWithKeyClicks() {
    // The box starts with a preset of full length, which would leave no room for typing.
    form_->Edit4->clear();
    QTest::keyClicks(form_->Edit4, QStringLiteral("123456789"));
    QCOMPARE(form_->Edit4->text(), QStringLiteral("12345678"));
    QCOMPARE(form_->Edit4->displayText(), QStringLiteral("********"));
  }
};

}  // namespace

// The class is local to this file, so a caller gets it as a plain QObject, which it then owns.
std::unique_ptr<QObject> MakeFormLayoutTest() { return std::make_unique<TFormLayoutTest>(); }

}  // namespace tollvane::testing

#include "form_layout_test.moc"
