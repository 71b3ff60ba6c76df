/*
 * Fetches one image over the network and paints it scaled down to the widget's width. The
 * constructor starts load() as a coroutine, which ends by setting the image, the failed flag and
 * the failure label together before it emits finished(). Until then both size methods answer zero,
 * so the widget takes no room in the page. heightForWidth() and paintEvent() share pictureRect(),
 * so the height asked for matches what is drawn.
 */
#include "gui/courses/lesson_picture.h"

#include "core/base/task.h"
#include "core/courses/course_media_url.h"
#include "gui/ui/plain_label.h"

#include <QCoro/QCoroNetworkReply>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

constexpr int kTimeoutMs = 20000;

} // namespace

QString LessonPicture::failedText()
{
    return QStringLiteral("图片暂时无法加载，请稍后重试");
}

LessonPicture::LessonPicture(QNetworkAccessManager& network, QUrl url, QWidget* parent)
    : QWidget(parent), m_network(network), m_url(std::move(url))
{
    setObjectName(QStringLiteral("lesson-picture"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // No layout: a layout would answer the column's height questions for the widget, and with
    // the failure text hidden it answers 0, so the picture never got any room.
    m_failure = plainLabel(failedText(), this, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("lesson-picture-failed"), .wrap = true});
    m_failure->hide();
    startTask(this, load());
}

QCoro::Task<void> LessonPicture::load()
{
    // The widget can be destroyed while the reply is awaited, so after the co_await members are
    // touched only once this pointer has been checked.
    QPointer<LessonPicture> self(this);
    QImage image;
    if (isCourseMediaUrl(m_url)) {
        QNetworkRequest request(m_url);
        // Only to http(s) and never from https down to http (Qt's default policy).
        request.setTransferTimeout(kTimeoutMs);
        QNetworkReply* reply = m_network.get(request);
        QPointer<QNetworkReply> guard(reply);
        // The request's own transfer timeout starts again whenever bytes arrive. This timer does
        // not, so a slow trickle also ends after 20 seconds in total.
        auto* limit = new QTimer(reply);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
        limit->start(kTimeoutMs);
        // Shared with the readyRead handler, which is tied to the reply and not to this
        // coroutine's frame.
        auto bytes = std::make_shared<QByteArray>();
        auto tooLarge = std::make_shared<bool>(false);
        connect(reply, &QNetworkReply::readyRead, reply, [reply, bytes, tooLarge] {
            if (*tooLarge)
                return;
            // The size is checked before reading, so the buffer never grows past maxBytes here; a
            // body of exactly 20 MiB still passes.
            if (bytes->size() + reply->bytesAvailable() > maxBytes) {
                *tooLarge = true;
                reply->abort();
                return;
            }
            *bytes += reply->readAll();
        });
        co_await reply;
        if (!guard)
            co_return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!*tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            *bytes += reply->readAll();
            image = QImage::fromData(*bytes);
        }
        reply->deleteLater();
    }
    if (!self)
        co_return;
    m_loading = false;
    m_image = image;
    m_failed = image.isNull();
    m_failure->setVisible(m_failed);
    m_failure->setGeometry(rect());
    // The answers of sizeHint() and heightForWidth() have just changed, and a parent layout asks
    // again only when told.
    updateGeometry();
    update();
    Q_EMIT finished();
}

QRect LessonPicture::pictureRect(int width) const
{
    if (m_image.isNull() || width <= 0)
        return {};
    const QSize natural = m_image.deviceIndependentSize().toSize();
    // The unlimited height leaves the width as the deciding bound: at width 800 a 1600x900 picture
    // becomes 800x450, while one 300 wide keeps its size.
    const QSize fitted = natural.width() > width ? natural.scaled(width, INT_MAX, Qt::KeepAspectRatio) : natural;
    return {QPoint(0, 0), fitted};
}

int LessonPicture::heightForWidth(int width) const
{
    if (m_image.isNull())
        return m_failed ? m_failure->heightForWidth(width) : 0;
    return pictureRect(width).height();
}

QSize LessonPicture::sizeHint() const
{
    if (m_image.isNull())
        return m_failed ? m_failure->sizeHint() : QSize(0, 0);
    return m_image.deviceIndependentSize().toSize();
}

void LessonPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_failure->setGeometry(rect());
}

void LessonPicture::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(width()), m_image);
}
