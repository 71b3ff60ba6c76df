/*
 * Checks the three text functions behind typing a sentence word by word. Typed input and the words
 * to type share one form, lower case with a straight apostrophe, and the mask takes revealed words
 * in that form too.
 */
#include "core/local_media_learning.h"

#include <QtTest>

class TestLocalMediaLearning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalisesInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("curly apostrophe and punctuation") << "Don’t!" << "don't";
        QTest::newRow("left curly apostrophe") << "‘Tis" << "'tis";
        // The accented letter is removed, not turned into a plain e, so "café" is left as "caf".
        QTest::newRow("accented letter dropped") << "café" << "caf";
        QTest::newRow("digits kept") << "3rd" << "3rd";
        QTest::newRow("spaces dropped") << " Hello, World " << "helloworld";
        QTest::newRow("other scripts dropped") << "你好" << "";
    }
    void normalisesInput()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(localLearningInput(input), expected);
    }

    void wordsToType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Single letters such as "I" are not asked for, and KNOW repeats know, so two words remain
        // in the order of their first appearance.
        QTest::newRow("short and repeated words") << "I don't know, I KNOW." << QStringList{"don't", "know"};
        QTest::newRow("curly apostrophe") << "It’s mine" << QStringList{"it's", "mine"};
        // Digits end a word here, although the normalised input keeps them: "3rd" yields "rd".
        QTest::newRow("digits split words") << "the 3rd time" << QStringList{"the", "rd", "time"};
        QTest::newRow("apostrophes only") << "'' a ’’" << QStringList{};
        QTest::newRow("no text") << "" << QStringList{};
    }
    void wordsToType()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(localLearningWords(text), expected);
    }

    void masks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("revealed");
        QTest::addColumn<QString>("expected");
        // One underscore stands for each character, apostrophe included, so "don’t" becomes five.
        // The single letter "I" is no word to type and stays visible.
        QTest::newRow("nothing revealed") << "I don’t know." << QStringList{} << "I _____ ____.";
        QTest::newRow("revealed word keeps its curly apostrophe") << "I don’t know." << QStringList{"don't"} << "I don’t ____.";
        // Matching ignores case, but the text is shown as it was written.
        QTest::newRow("revealed matches any case") << "Know KNOW" << QStringList{"know"} << "Know KNOW";
        QTest::newRow("digits and other scripts stay") << "the 3rd 次" << QStringList{} << "___ 3__ 次";
        QTest::newRow("apostrophes only stay") << "'' ok" << QStringList{} << "'' __";
    }
    void masks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, revealed);
        QFETCH(QString, expected);
        QCOMPARE(localMaskedSentence(text, QSet<QString>(revealed.begin(), revealed.end())), expected);
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaLearning)
#include "tst_local_media_learning.moc"
