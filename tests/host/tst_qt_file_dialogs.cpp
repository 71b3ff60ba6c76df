// The file dialogs adapter driven through the platform interface, its dialogs answered with key
// presses as a learner would: a file is opened, several are, a place to save is chosen, and a
// cancelled or orphaned dialog chooses nothing.

#include "gui/dialog_driver.h"
#include "host/qt_file_dialogs.h"
#include "support/run_task.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

namespace {

// Any other kind of dialog ends the whole test process through qFatal, so callers use the result
// without a null check.
QFileDialog* asFileDialog(QDialog* dialog)
{
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files)
        qFatal("not a file dialog");
    return files;
}

// Types `text` into the dialog's name field and presses Return.
DialogDriver::Step typeAndAccept(const QString& text)
{
    // The text is captured by value because the step runs after typeAndAccept has returned, when
    // the caller's temporary string may be gone.
    return [text](QDialog* dialog) {
        auto* name = asFileDialog(dialog)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        // Typing replaces the selection. Without it, the new name would be mixed into one already
        // in the field, such as the suggested "lesson.srt".
        name->selectAll();
        QTest::keyClicks(name, text);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

} // namespace

class TestQtFileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer so that a test can destroy the window while a dialog is open on it.
    std::unique_ptr<QMainWindow> m_window;

    // Creates an empty file, closed when `file` goes out of scope. A failing QVERIFY returns from
    // this helper only, so the caller runs on although the test is already marked as failed.
    void touch(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        touch(QStringLiteral("a.srt"));
        touch(QStringLiteral("b.srt"));
        touch(QStringLiteral("c.mp4"));
    }

    // Runs before each test, so a test that destroys its window does not affect the next.
    void init()
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(800, 600);
        m_window->show();
    }

    // Resetting is harmless when the test has already destroyed the window.
    void cleanup() { m_window.reset(); }

    void aFileIsOpened()
    {
        QtFileDialogs dialogs(m_window.get());
        DialogDriver driver;
        QStringList filters;
        QString directory;
        // The step is given to the driver before openFile is called, since runTask returns only
        // once the dialog has been answered. The locals captured by reference outlive that call.
        driver.then([&](QDialog* dialog) {
            filters = asFileDialog(dialog)->nameFilters();
            directory = asFileDialog(dialog)->directory().absolutePath();
            // The filters and directory are read first, because Return accepts the dialog. The
            // step built here is run at once on the same dialog.
            typeAndAccept(QStringLiteral("a.srt"))(dialog);
        });
        const std::optional<QString> chosen = runTask(dialogs.openFile(
            {QStringLiteral("选择字幕"), QStringLiteral("打开"), {{QStringLiteral("字幕"), {QStringLiteral("srt")}}}, m_dir.path()}));
        QCOMPARE(chosen, std::optional<QString>(m_dir.filePath(QStringLiteral("a.srt"))));
        QCOMPARE(driver.titles, QStringList{QStringLiteral("选择字幕")});
        // The label and the bare extension "srt" are joined into one Qt name filter with the "*."
        // pattern added.
        QCOMPARE(filters, QStringList{QStringLiteral("字幕 (*.srt)")});
        QCOMPARE(directory, QDir(m_dir.path()).absolutePath());
    }

    void severalFilesAreOpened()
    {
        QtFileDialogs dialogs(m_window.get());
        DialogDriver driver;
        driver.then([](QDialog* dialog) {
            // Several names go into the field quoted, as the dialog writes them when files are
            // picked in its list; the accept button takes them.
            asFileDialog(dialog)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(
                QStringLiteral("\"a.srt\" \"c.mp4\""));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        QStringList chosen = runTask(dialogs.openFiles({QStringLiteral("导入媒体"), QString(), {}, m_dir.path()}));
        // Sorting keeps the order in which the dialog reports the files out of the comparison.
        chosen.sort();
        QCOMPARE(chosen, (QStringList{m_dir.filePath(QStringLiteral("a.srt")), m_dir.filePath(QStringLiteral("c.mp4"))}));
    }

    void aPlaceToSaveIsChosen()
    {
        QtFileDialogs dialogs(m_window.get());
        DialogDriver driver;
        QString suggested;
        driver.then([&](QDialog* dialog) {
            // The suggestion has to be read before typeAndAccept replaces it.
            suggested = asFileDialog(dialog)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            // The learner goes to the folder, then names the file.
            asFileDialog(dialog)->setDirectory(m_dir.path());
            // The space checks that an unquoted name comes back as one file, not as two.
            typeAndAccept(QStringLiteral("lesson one.srt"))(dialog);
        });
        const std::optional<QString> chosen = runTask(dialogs.saveFile(
            QStringLiteral("导出字幕"), QStringLiteral("lesson.srt"), {{QStringLiteral("字幕"), {QStringLiteral("srt")}}}));
        QCOMPARE(suggested, QStringLiteral("lesson.srt"));
        QCOMPARE(chosen, std::optional<QString>(m_dir.filePath(QStringLiteral("lesson one.srt"))));
    }

    void aCancelledDialogChoosesNothing()
    {
        QtFileDialogs dialogs(m_window.get());
        DialogDriver driver;
        QString cancelText;
        // One step serves all four kinds of dialog. Each run overwrites cancelText, which is
        // checked after the first.
        auto cancel = [&cancelText](QDialog* dialog) {
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* button = buttons->button(QDialogButtonBox::Cancel);
            cancelText = button->text();
            QTest::mouseClick(button, Qt::LeftButton);
        };
        driver.then(cancel);
        QCOMPARE(runTask(dialogs.openFile({QStringLiteral("选择字幕"), QString(), {}, m_dir.path()})), std::nullopt);
        QCOMPARE(cancelText, QStringLiteral("取消"));
        driver.then(cancel);
        QCOMPARE(runTask(dialogs.saveFile(QStringLiteral("导出字幕"), QStringLiteral("lesson.srt"), {})), std::nullopt);
        driver.then(cancel);
        QCOMPARE(runTask(dialogs.directory(QStringLiteral("选择文件夹"), QStringLiteral("选择"))), std::nullopt);
        driver.then(cancel);
        // For several files, nothing chosen is an empty list, not nullopt.
        QVERIFY(runTask(dialogs.openFiles({QStringLiteral("导入媒体"), QString(), {}, m_dir.path()})).isEmpty());
    }

    void aDialogWhoseWindowGoesChoosesNothing()
    {
        QtFileDialogs dialogs(m_window.get());
        DialogDriver driver;
        // The window is destroyed while its dialog is open and unanswered. The task must still
        // finish, with nullopt, though no button was pressed.
        driver.then([this](QDialog*) { m_window.reset(); });
        QCOMPARE(runTask(dialogs.openFile({QStringLiteral("选择字幕"), QString(), {}, m_dir.path()})), std::nullopt);
    }
};

// The widgets need the QApplication that this macro creates; a guiless main would not do.
QTEST_MAIN(TestQtFileDialogs)
#include "tst_qt_file_dialogs.moc"
