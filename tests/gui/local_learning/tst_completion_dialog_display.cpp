// The completion dialog's title on the X server: its party popper is drawn in colour, not as the
// empty box of a missing glyph. The PNG goes to $VELDMARK_SCREENSHOT_DIR, or a temporary
// directory.

#include "gui/local_learning/learning_dialogs.h"

#include "core/base/task.h"
#include "gui/wait_painted.h"
#include "support/screenshots.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace test_support;
using namespace Qt::StringLiterals;

class TestCompletionDialogDisplay : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

private Q_SLOTS:
    void theTitlesEmojiIsDrawnInColour()
    {
        QMainWindow window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool answered = false;
        startTask(&window, [](QWidget* parent, bool* done) -> QCoro::Task<void> {
            auto asking = askLocalCompletion(parent, 12, 10, 2);
            co_await std::move(asking);
            *done = true;
        }(&window, &answered));
        QLabel* title = nullptr;
        QTRY_VERIFY((title = window.findChild<QLabel*>(u"dialog-title"_s)) != nullptr && title->isVisible());
        QCOMPARE(title->text(), u"🎉 恭喜完成！"_s);
        QVERIFY(waitPainted(title));
        const QImage image = title->grab().toImage();
        const QString path = screenshotDirectory(m_temp.path()) + u"/completion-title.png"_s;
        QVERIFY(image.save(path));
        qInfo("%s", qPrintable(path));

        // The title's text is one colour on one background; only a colour glyph brings others
        // (a missing glyph's box is drawn in the text's colour).
        const QColor text = title->palette().color(QPalette::WindowText);
        int colourful = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const bool likeText = text.hsvHue() >= 0 && std::abs(c.hsvHue() - text.hsvHue()) < 20;
                if (c.hsvSaturation() > 120 && c.value() > 80 && !likeText)
                    ++colourful;
            }
        }
        QVERIFY2(colourful > 20, qPrintable(QString::number(colourful)));

        // Answered, so the question does not outlive the test.
        window.findChild<QDialog*>(u"local-completion-dialog"_s)->reject();
        QTRY_VERIFY(answered);
    }
};

QTEST_MAIN(TestCompletionDialogDisplay)
#include "tst_completion_dialog_display.moc"
