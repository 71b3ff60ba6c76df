#include "core/local_learning/local_learning_saver.h"

#include "core/local_media/local_media_merge.h"
#include "core/local_media/local_media_store.h"

#include <exception>

QString LocalLearningSaver::saveFailedText()
{
    return QStringLiteral("学习记录暂未保存，请检查设备剩余空间后重试。");
}

LocalLearningSaver::LocalLearningSaver(LocalLearningFields& fields, LocalMediaStore& store, std::function<void()> changed)
    : m_f(fields), m_store(store), m_changed(std::move(changed)), m_savedBase(fields.item)
{
}

QCoro::Task<bool> LocalLearningSaver::save(LocalMediaItem snapshot)
{
    QPointer<LocalLearningSaver> self(this);
    LocalMediaStore* store = &m_store;
    std::function<QCoro::Task<bool>()> writing = [self, store, snapshot = std::move(snapshot)]() {
        return write(self, store, snapshot);
    };
    auto saving = m_saves.run<bool>(std::move(writing));
    co_return co_await std::move(saving);
}

QCoro::Task<bool> LocalLearningSaver::write(QPointer<LocalLearningSaver> self, LocalMediaStore* store,
                                            LocalMediaItem snapshot)
{
    // What this screen last wrote, or read: the snapshot's changes are what it differs by.
    std::optional<LocalMediaItem> base;
    if (self)
        base = self->m_savedBase;
    std::optional<LocalMediaItem> written;
    bool saved = true;
    try {
        // Written over the item as stored now, which another screen may have changed since: only
        // this screen's own changes go on top of it. The edit runs on the store's worker, where
        // the check of an item with thousands of cues does not hold up the screen.
        LocalMediaStore::ItemEdit merge = [base, snapshot](const LocalMediaItem& stored) {
            return base ? mergeLocalMediaItem(*base, snapshot, stored) : snapshot;
        };
        auto saving = store->update(snapshot.id(), std::move(merge));
        written = co_await std::move(saving);
    } catch (const std::exception& e) {
        qWarning("learning screen: saving the item failed: %s", e.what());
        saved = false;
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return saved;
    if (!saved) {
        self->m_f.dirty = true;
        self->set([](LocalLearningFields& f) { f.saveError = saveFailedText(); });
        co_return saved;
    }
    self->m_savedBase = snapshot;
    if (written)
        self->adoptStored(snapshot, *written);
    if (self->m_f.saveError)
        self->set([](LocalLearningFields& f) { f.saveError.reset(); });
    co_return saved;
}

void LocalLearningSaver::adoptStored(const LocalMediaItem& snapshot, const LocalMediaItem& written)
{
    // What another screen saved shows here too, once it is safe to take it in: no save of an
    // older working copy waits behind this one, the learner changed nothing since the snapshot,
    // and the cue numbering stayed.
    if (m_f.disposed || m_saves.pending() > 1 || localSameButPlace(written, snapshot)
        || !localSameButPlace(m_f.item, snapshot) || written.subtitles() != snapshot.subtitles())
        return;
    LocalMediaItem::Fields adopted = written.fields();
    adopted.positionMs = m_f.item.positionMs();
    adopted.selectedSubtitle = m_f.item.selectedSubtitle();
    m_savedBase = written;
    set([&adopted](LocalLearningFields& f) { f.item = LocalMediaItem(std::move(adopted)); });
}
