/*
 * Checks that the texts Qt itself supplies, in a line edit's context menu and in the file dialog,
 * come out in Chinese. The translation is installed in initTestCase(), which Qt Test runs before
 * the other slots, so it is in place when they build their widgets. Each text they collect then
 * goes through chinese(), which wants a Han character and no two Latin letters in a row.
 */
#include "gui/app/toolkit_translation.h"
#include "gui/ui/file_dialog_look.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// Chinese, with nothing left in English: a mnemonic such as "(&N)" aside, no Latin word.
bool chinese(QString text)
{
    // "撤销(&U)" followed by a tab and "Ctrl+Z" is cut to "撤销", so neither mnemonic nor shortcut
    // counts as Latin. An empty text fails for lack of a Han character.
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Za-z]\\)|\\t.*$")));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    return text.contains(han) && !text.contains(latin);
}

} // namespace

class TestToolkitTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(installToolkitTranslation());
        QVERIFY(installToolkitTranslation());   // once per program; a second call changes nothing
    }

    void textFieldMenuSpeaksChinese()
    {
        QLineEdit edit(QStringLiteral("文本"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        QVERIFY(texts.size() >= 5);
        for (const QString& text : std::as_const(texts))
            QVERIFY2(chinese(text), qPrintable(text));
    }

    void fileDialogSpeaksChinese()
    {
        QFileDialog dialog(nullptr, QStringLiteral("导入媒体"));
        // Only Qt's own dialog is made of child widgets that findChild() can reach; a native one
        // would offer no labels or buttons to read.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        prepareFileDialog(&dialog, nullptr);
        dialog.show();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        const QList<QAbstractButton*> all = buttons->buttons();
        QVERIFY(!all.isEmpty());
        for (QAbstractButton* b : all)
            QVERIFY2(chinese(b->text()), qPrintable(b->text()));
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label, name);
            QVERIFY2(chinese(label->text()), qPrintable(label->text()));
        }
    }
};

QTEST_MAIN(TestToolkitTranslation)
#include "tst_toolkit_translation.moc"
