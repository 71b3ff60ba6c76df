#pragma once

#include "core/base/serial_queue.h"
#include "core/local_learning/local_learning_fields.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class LocalMediaStore;

// Writes the learning screen's item, one save after another, and takes in what another screen
// saved meanwhile. Each save writes only what the screen changed since its last write, over the
// item as the store holds it then; a failed save shows on the screen and marks the item unsaved.
class LocalLearningSaver : public QObject {
    Q_OBJECT
public:
    static QString saveFailedText();

    // `changed` tells the screen that fields changed.
    LocalLearningSaver(LocalLearningFields& fields, LocalMediaStore& store, std::function<void()> changed);

    LocalMediaStore& store() const { return m_store; }
    // Writes `snapshot`, after the saves before it; false when the store refused it.
    QCoro::Task<bool> save(LocalMediaItem snapshot);
    // Saves queued or running.
    int pending() const { return m_saves.pending(); }

private:
    static QCoro::Task<bool> write(QPointer<LocalLearningSaver> self, LocalMediaStore* store, LocalMediaItem snapshot);
    // Takes in what the store holds after this screen's write, when another screen changed it.
    void adoptStored(const LocalMediaItem& snapshot, const LocalMediaItem& written);
    template <typename Change>
    void set(Change change)
    {
        if (m_f.disposed)
            return;
        change(m_f);
        m_changed();
    }

    LocalLearningFields& m_f;
    LocalMediaStore& m_store;
    std::function<void()> m_changed;
    // The item as this screen last wrote (or first read) it: a save writes what the working copy
    // changed since, over whatever the store holds then.
    LocalMediaItem m_savedBase;
    SerialQueue m_saves;
};
