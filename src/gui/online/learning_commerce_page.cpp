/*
 * Builds its labels and an empty order list once, then fills them from a LearningCommerceState it
 * owns. The constructor attaches the state to the base page; after that render() alone decides
 * what shows. It compares the state's version with the last one drawn, calls rebuildRows() when
 * they differ, and then sets texts and visibility from the same state. An order that opens a
 * course gets a button that hands its course id to openCourse().
 */
#include "gui/online/learning_commerce_page.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"
#include "gui/ui/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace owned_page;

LearningCommercePage::LearningCommercePage(QWidget* parent)
    : OwnedLearningPage(u"commerce"_s, u"会员与订单"_s, u"刷新权益"_s, parent), m_state(new LearningCommerceState(this))
{
    attach(m_state);
    QWidget* b = bodyWidget();
    m_signIn = plainLabel(u"请登录后查看自己的会员与订单。"_s, b, {.role = u"secondary"_s, .objectName = name(u"sign-in"_s), .wrap = true});
    body()->addWidget(m_signIn);
    m_progress = busyBar(name(u"loading"_s), b);
    body()->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    body()->addWidget(plainLabel(u"课程购买通过网页版进行；网页与 App 共用课程权益。已付款后刷新本页和课程即可继续。"_s, b,
                                 {.role = u"secondary"_s, .objectName = name(u"note"_s), .wrap = true}));
    m_membership = plainLabel(QString(), b, {.role = u"subtitle"_s, .objectName = name(u"membership"_s), .wrap = true});
    body()->addWidget(m_membership);
    m_closed = plainLabel(u"购买暂未开放，可以继续学习免费或试学内容。"_s, b,
                          {.role = u"secondary"_s, .objectName = name(u"closed"_s), .wrap = true});
    body()->addWidget(m_closed);
    m_orders = new Rows(name(u"orders"_s), b, cardSpacing(8));
    body()->addWidget(m_orders);
    body()->addStretch(1);
}

void LearningCommercePage::rebuildRows()
{
    // Clearing comes before the data check, so a state without data leaves no order rows from an
    // earlier load.
    m_orders->clear();
    const std::optional<LearningCommerce>& commerce = m_state->data();
    if (!commerce)
        return;
    int index = 0;
    for (const LearningOrder& order : commerce->orders) {
        auto* row = new QFrame(m_orders);
        row->setObjectName(name(u"order-%1"_s.arg(index++)));
        row->setProperty("surface", u"card"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 12, 12, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(order.title, row, {.role = u"subtitle"_s, .objectName = name(u"order-title"_s), .wrap = true}));
        texts->addWidget(plainLabel(order.amountText() + u" · "_s + order.statusLabel(), row,
                                    {.role = u"secondary"_s, .objectName = name(u"order-detail"_s)}));
        line->addLayout(texts, 1);
        // opensCourse() must be true only when courseId holds a value, because the id is
        // dereferenced here without another check. The id is copied into the handler, since the
        // click comes long after the loop's reference to the order has ended.
        if (order.opensCourse()) {
            auto* open = button(u"打开课程"_s, u"tonal"_s, name(u"order-open"_s), row);
            const qint64 courseId = *order.courseId;
            connect(open, &QPushButton::clicked, this, [this, courseId] { openCourse(courseId); });
            line->addWidget(open, 0, Qt::AlignVCenter);
        }
        m_orders->column()->addWidget(row);
    }
}

void LearningCommercePage::render()
{
    const LearningCommerceState& s = *m_state;
    // The shown version starts at -1, so the first call rebuilds for any version from 0 up. Later
    // calls with an unchanged version keep the row widgets and only refresh the lines below.
    if (m_shownVersion != s.version()) {
        m_shownVersion = s.version();
        rebuildRows();
    }
    const std::optional<LearningCommerce>& commerce = s.data();
    refreshButton()->setEnabled(!s.loading());
    m_signIn->setVisible(!s.accountId());
    m_progress->setVisible(s.loading());
    setLine(m_errorLabel, s.error().value_or(QString()));
    // Without data the label keeps its old text, which does no harm because the next statement
    // hides it.
    if (commerce)
        m_membership->setText(commerce->membershipExpiresAt ? u"会员有效期至 "_s + *commerce->membershipExpiresAt : u"尚未开通会员"_s);
    m_membership->setVisible(commerce.has_value());
    // The closed note needs loaded data that says purchasing is not open; while nothing is known
    // yet it stays hidden.
    m_closed->setVisible(commerce && !commerce->purchasingOpen);
    m_orders->setVisible(commerce && !commerce->orders.isEmpty());
}
