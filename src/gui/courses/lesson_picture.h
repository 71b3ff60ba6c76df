#pragma once

// The picture of an image lesson, fetched from its resolved http(s) address and fitted to the
// width (never enlarged). "图片暂时无法加载，请稍后重试" stands in when it cannot be loaded.

#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QNetworkAccessManager;

class LessonPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 20 * 1024 * 1024;
    static QString failedText();

    // An address that is no http(s) address is never fetched. `network` must outlive the widget.
    LessonPicture(QNetworkAccessManager& network, QUrl url, QWidget* parent = nullptr);

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    const QImage& image() const { return m_image; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    QRect pictureRect(int width) const;

    QNetworkAccessManager& m_network;
    QUrl m_url;
    QImage m_image;
    QLabel* m_failure;
    bool m_loading = true;
    bool m_failed = false;
};
