// The learning tools menu: its entries in order, those without a page disabled, and the pushed
// form of the library.

#include "core/app/app_services.h"
#include "gui/local_media/library_page.h"
#include "gui/named_child.h"
#include "gui/online/learning_tools_page.h"
#include "gui/page_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// Checks the learning tools menu in two ways: by its behaviour, with the library as the one
// registered target, and by its geometry, with the labels measured inside their cards. Both tests
// walk LearningToolsPage::entries() and find the card of an entry by the object name made from its
// icon, so the icons must differ from one another. Each builds its own fixture, so no state passes
// between them.
class TestLearningToolsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesInOrderAndTheLibraryPushed()
    {
        PageFixture f;
        // Both registrations precede createPushed, which builds the tools page from the registry;
        // the library's registration is what the enabled first card depends on.
        LocalMediaLibraryPage::registerPages(f.root->pages(), f.services->localMedia());
        LearningToolsPage::registerPage(f.root->pages());
        auto* page = f.root->pages().createPushed(PageSlot::learningTools);
        f.navigator()->push(page);
        QTRY_VERIFY(page->isVisible());

        QStringList titles;
        for (const auto& entry : LearningToolsPage::entries())
            titles.append(entry.title);
        // The whole list is compared, so an added, renamed or moved entry fails here. The library
        // must stay first, because the checks below treat the first card as its own.
        QCOMPARE(titles, (QStringList{u"本地媒体学习"_s, u"学习报告"_s, u"学习笔记"_s, u"场景口语"_s, u"班级与小组"_s,
                                      u"会员与订单"_s, u"离线课程"_s}));
        QList<QPushButton*> cards;
        for (const auto& entry : LearningToolsPage::entries())
            cards.append(namedChild<QPushButton>(*page, u"tool-"_s + entry.icon));
        // Only the library is registered here.
        QVERIFY(cards.first()->isEnabled());
        // Starts at 1 to skip the library; with seven entries this covers cards 1 to 6.
        for (int i = 1; i < cards.size(); ++i)
            QVERIFY(!cards[i]->isEnabled());

        cards.first()->click();
        QTRY_VERIFY(f.navigator()->top() != page);
        // The cast gives null for a page of another type, so the check after it also proves which
        // page was pushed.
        auto* library = qobject_cast<LocalMediaLibraryPage*>(f.navigator()->top());
        QVERIFY(library);
        QVERIFY(!library->embedded());
        // The library's load ends before its store goes with the fixture.
        QTRY_VERIFY(!library->state().loading);
    }

    // Every entry shows its whole title and subtitle, wide and narrow, in both layouts.
    void entriesAreLegible_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::addColumn<int>("width");
        for (const LocalMediaLayout layout : {LocalMediaLayout::classic, LocalMediaLayout::cards}) {
            const char* name = layout == LocalMediaLayout::classic ? "classic" : "cards";
            // addRow formats the tag like printf, giving rows such as classic-1400 and cards-420.
            QTest::addRow("%s-1400", name) << layout << 1400;
            QTest::addRow("%s-420", name) << layout << 420;
        }
    }
    void entriesAreLegible()
    {
        QFETCH(LocalMediaLayout, layout);
        QFETCH(int, width);
        PageFixture f(layout);
        auto* page = new LearningToolsPage;
        f.navigator()->setRoot(page);
        f.resizeTo(width, 900);
        QTRY_VERIFY(page->isVisible());
        for (const auto& entry : LearningToolsPage::entries()) {
            auto* card = namedChild<QPushButton>(*page, u"tool-"_s + entry.icon);
            // The card has no useful geometry until the layout has run, so wait for a height
            // before measuring its labels.
            QTRY_VERIFY(card->height() > 0);
            // Bottom edge of the previous line in card coordinates; 0 lets the title start
            // anywhere from the top of the card.
            int below = 0;
            for (const QString& text : {entry.title, entry.subtitle}) {
                // Labels are matched by their full text, so a title shortened in the label itself
                // leaves this null and fails with the expected text as the message.
                QLabel* line = nullptr;
                for (auto* label : card->findChildren<QLabel*>())
                    if (label->text() == text)
                        line = label;
                QVERIFY2(line, qPrintable(text));
                // A label may sit in a nested widget, so its position is mapped to the card before
                // the two rectangles are compared.
                const QRect at(line->mapTo(card, QPoint(0, 0)), line->size());
                QVERIFY2(card->rect().contains(at), qPrintable(text));
                // A wrapped label can lie inside the card and still lose lines: one that needs 40
                // pixels at its present width but got 20 fails here.
                QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(text));
                QVERIFY2(at.top() >= below, qPrintable(text));   // the subtitle under the title
                // QRect::bottom() is top + height - 1, so a title at 10 with height 20 gives 29,
                // and the subtitle may start at 29 or lower.
                below = at.bottom();
            }
        }
    }
};

QTEST_MAIN(TestLearningToolsPage)
#include "tst_learning_tools_page.moc"
