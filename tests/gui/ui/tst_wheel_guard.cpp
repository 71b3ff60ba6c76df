// The wheel over a drop-down, spin box or slider scrolls the page until the learner gives the
// control the focus. The wheel events are spontaneous ones, delivered as the window system's are
// (focus by policy, then handed to the parents while ignored).

#include "gui/ui/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Make = std::function<QWidget*(QWidget*)>;
using Value = std::function<int(QWidget*)>;

// One notch down over the middle of `target`, as the window system delivers it.
void wheelDown(QWidget* target)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(Value)

class TestWheelGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        installWheelGuard(qApp);
        installWheelGuard(qApp);   // once is enough; a second call adds nothing
        QCOMPARE(qApp->findChildren<QObject*>(u"veldmark-wheel-guard"_s, Qt::FindDirectChildrenOnly).size(), 1);
    }

    void scrollsUntilFocused_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Value>("value");
        QTest::newRow("drop-down") << Make([](QWidget* p) {
            auto* box = new QComboBox(p);
            box->addItems({u"一"_s, u"二"_s, u"三"_s});
            return box;
        }) << Value([](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); });
        QTest::newRow("editable drop-down") << Make([](QWidget* p) {
            auto* box = new QComboBox(p);
            box->setEditable(true);
            box->addItems({u"一"_s, u"二"_s, u"三"_s});
            return box;
        }) << Value([](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); });
        QTest::newRow("spin box") << Make([](QWidget* p) {
            auto* box = new QSpinBox(p);
            box->setRange(0, 10);
            box->setValue(5);
            return box;
        }) << Value([](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); });
        QTest::newRow("slider") << Make([](QWidget* p) {
            auto* slider = new QSlider(Qt::Horizontal, p);
            slider->setRange(0, 10);
            slider->setValue(5);
            return slider;
        }) << Value([](QWidget* w) { return static_cast<QSlider*>(w)->value(); });
    }
    void scrollsUntilFocused()
    {
        QFETCH(Make, make);
        QFETCH(Value, value);
        QScrollArea area;
        area.resize(300, 200);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        // The learner's focus is elsewhere on the page (activation would give it to the control).
        auto* elsewhere = new QLineEdit(column);
        layout->addWidget(elsewhere);
        layout->addSpacing(400);
        QWidget* control = make(column);
        layout->addWidget(control);
        layout->addSpacing(800);
        area.setWidget(column);
        area.show();
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        area.ensureWidgetVisible(control);
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);

        // Passing over: the page scrolls, the control neither changes nor takes the focus.
        const int before = value(control);
        const int scrolled = area.verticalScrollBar()->value();
        QWidget* receiver = control->focusProxy() ? control->focusProxy() : control;
        wheelDown(receiver);
        QCOMPARE(value(control), before);
        QVERIFY(!control->hasFocus());
        QVERIFY(area.verticalScrollBar()->value() > scrolled);

        // Focused by the learner: the wheel is the control's.
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        const int scrolledNow = area.verticalScrollBar()->value();
        wheelDown(receiver);
        QVERIFY(value(control) != before);
        QCOMPARE(area.verticalScrollBar()->value(), scrolledNow);
    }

    // Scroll bars are not guarded: the wheel over one scrolls without any focus.
    void scrollBarsKeepTheWheel()
    {
        QScrollArea area;
        area.resize(300, 200);
        auto* column = new QWidget;
        column->setMinimumHeight(2000);
        area.setWidget(column);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        wheelDown(area.verticalScrollBar());
        QVERIFY(area.verticalScrollBar()->value() > 0);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
