// Outside text (album names, titles, user names) shown in tool tips and on buttons must read
// literally: tool tips guess rich text, and `&` on a button marks a shortcut.

#include "gui/ui/plain_label.h"

#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

class TestPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toolTipShowsTextLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("markup") << QStringLiteral("<b>x</b>");
        QTest::addRow("entity") << QStringLiteral("a &amp; b");
        QTest::addRow("plain") << QStringLiteral("第一课 Lesson 1");
        QTest::addRow("lines and spaces") << QStringLiteral("a  b\nc");
    }
    void toolTipShowsTextLiterally()
    {
        QFETCH(QString, text);
        const QString tip = plainToolTip(text);
        // The tool tip takes it as rich text, whose visible text is the original.
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        QCOMPARE(document.toPlainText(), text);
    }

    void emptyToolTipStaysEmpty() { QVERIFY(plainToolTip(QString()).isEmpty()); }

    void buttonTextKeepsAmpersands()
    {
        QPushButton button(plainButtonText(QStringLiteral("Tom & Jerry")));
        // The button draws single ampersands; no shortcut is registered.
        QCOMPARE(button.text(), QStringLiteral("Tom && Jerry"));
        QVERIFY(button.shortcut().isEmpty());
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plain_text.moc"
