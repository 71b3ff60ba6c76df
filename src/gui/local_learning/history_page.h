#pragma once

#include "core/local_media/local_media_item.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class LocalMediaStore;
class QStackedWidget;

// "本地学习统计": today's and the total study time over the whole library, the practice
// counters of the item open on the learning screen with a row per practised cue, and the time of
// every day. Reads the store once, when first shown; stores nothing. Pushed as a full page with
// no result. `item` is the learning screen's copy and replaces the stored one in the figures.
class LocalMediaHistoryPage : public QWidget {
    Q_OBJECT
public:
    LocalMediaHistoryPage(LocalMediaStore& store, LocalMediaItem item, QWidget* parent = nullptr);

    enum class Phase { waiting, reading, failed, shown };
    Phase phase() const { return m_phase; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> read();
    void showItems(const QList<LocalMediaItem>& items);

    LocalMediaStore& m_store;
    const LocalMediaItem m_item;
    Phase m_phase = Phase::waiting;
    QStackedWidget* m_body;
};
