/*
 * Runs the tools menu's entries as coroutines that work on the learning screen's shared fields.
 * Each entry first checks that it may run, then marks a dialog as open, waits for the page, the
 * player or the store, and ends with returnFromDialog(). Fields can change and this object can be
 * deleted during any wait, so each method checks its QPointer before touching members again and
 * takes the cue's index beforehand. Notes and screenshots are kept in the item by cue index and
 * reach the store through the host's save.
 */
#include "core/local_learning/local_learning_tools.h"

#include "core/local_learning/local_learning_host.h"
#include "core/local_learning/local_sentence_player.h"
#include "core/local_media/local_media_store.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <exception>
#include <stdexcept>

QString LocalLearningTools::screenshotUnsupportedText()
{
    return QStringLiteral("当前媒体暂不支持截图");
}

QString LocalLearningTools::screenshotSavedText()
{
    return QStringLiteral("已保存当前句截图，可在学习工具中查看");
}

QString LocalLearningTools::screenshotUnlinkedText()
{
    return QStringLiteral("截图关联暂未保存，请检查存储空间后重试");
}

QString LocalLearningTools::screenshotFailedText()
{
    return QStringLiteral("截图保存失败，请确认视频已有画面及存储空间充足");
}

LocalLearningTools::LocalLearningTools(LocalLearningFields& fields, LocalLearningToolsHost& host,
                                       LocalSentencePlayer& player, LocalMediaStore& store)
    : m_f(fields), m_host(host), m_player(player), m_store(store)
{
}

bool LocalLearningTools::toolsEnabled() const
{
    return !m_f.completing && !m_f.leaving;
}

bool LocalLearningTools::toolEnabled(LocalLearningTool tool) const
{
    // The page is null once the visit has ended, so the entries that need a page of their own turn
    // off without a separate check.
    LocalLearningHost* page = m_host.page();
    const bool hasPage = page && page->hasToolPage(tool);
    switch (tool) {
    case LocalLearningTool::review:
    case LocalLearningTool::history:
        return hasPage;
    case LocalLearningTool::exportSubtitles:
    case LocalLearningTool::notebook:
    case LocalLearningTool::assistant:
        return hasPage && hasCue();
    case LocalLearningTool::note:
        return hasCue();
    case LocalLearningTool::screenshot:
        return m_f.ready && m_f.item.video() && hasCue();
    case LocalLearningTool::viewScreenshot:
        // Needs neither a ready player nor a video: an entry for the current cue index is enough,
        // because the picture is read from the store.
        return m_f.item.screenshots().contains(m_f.index);
    }
    return false;
}

QCoro::Task<void> LocalLearningTools::learningTool(LocalLearningTool tool)
{
    if (m_host.dialogsBlocked())
        co_return;
    // These three entries check their own conditions and open the dialog themselves, so they must
    // branch off before the shared path below; otherwise the dialog would be opened twice.
    if (tool == LocalLearningTool::screenshot) {
        auto capturing = captureScreenshot();
        co_await std::move(capturing);
        co_return;
    }
    if (tool == LocalLearningTool::viewScreenshot) {
        auto viewing = viewScreenshot();
        co_await std::move(viewing);
        co_return;
    }
    if (tool == LocalLearningTool::note) {
        auto noting = editNote();
        co_await std::move(noting);
        co_return;
    }
    if (!toolEnabled(tool))
        co_return;
    QPointer<LocalLearningTools> self(this);
    // Opened before the save, so that dialogsBlocked() already keeps a second entry out while the
    // save is running.
    m_host.openDialog();
    // The statistics read the item from the store: it must be there as it is now.
    if (tool == LocalLearningTool::history) {
        auto saving = m_host.save();
        co_await std::move(saving);
        if (!self)
            co_return;
    }
    // Checked after the save because the visit may have ended meanwhile, and page() would then be
    // null.
    if (!m_f.disposed && m_host.screenShown()) {
        auto showing = m_host.page()->openToolPage(tool);
        co_await std::move(showing);
        if (!self)
            co_return;
    }
    m_host.returnFromDialog();
}

QCoro::Task<void> LocalLearningTools::openSettings()
{
    if (m_host.dialogsBlocked())
        co_return;
    QPointer<LocalLearningTools> self(this);
    m_host.openDialog();
    if (m_host.screenShown()) {
        auto showing = m_host.page()->openSettings();
        co_await std::move(showing);
        if (!self)
            co_return;
    }
    m_host.returnFromDialog();
}

QCoro::Task<void> LocalLearningTools::editNote()
{
    // Blocked also covers an ended visit, which is what makes the unchecked use of page() below
    // valid.
    if (m_host.dialogsBlocked() || !hasCue())
        co_return;
    QPointer<LocalLearningTools> self(this);
    // The note belongs to the cue that was current when the dialog opened, wherever the index
    // stands when it closes.
    const int i = m_f.index;
    m_host.openDialog();
    auto asking = m_host.page()->askNote(i, m_f.item.notes().value(i));
    const std::optional<QString> note = co_await std::move(asking);
    if (!self)
        co_return;
    // The note is taken in after the dialog has gone.
    auto settling = QCoro::sleepFor(std::chrono::milliseconds(300));
    co_await std::move(settling);
    if (!self)
        co_return;
    // No value means the dialog gave no answer and the old note stays; an empty text removes the
    // note. The index is checked again because the cue list may have become shorter.
    if (!m_f.disposed && note && i < m_f.item.subtitles().size()) {
        LocalCueTexts notes = m_f.item.notes();
        if (note->isEmpty())
            notes.remove(i);
        else
            notes.insert(i, *note);
        m_host.update(m_f.item.copyWith({.notes = notes}));
    }
    m_host.returnFromDialog();
}

QCoro::Task<void> LocalLearningTools::captureScreenshot()
{
    if (m_host.dialogsBlocked())
        co_return;
    LocalMediaPlayback* playback = m_player.playback();
    if (!m_f.item.video() || !playback || !playback->hasVideo() || !hasCue() || !m_f.ready) {
        m_host.toolMessage(screenshotUnsupportedText());
        co_return;
    }
    QPointer<LocalLearningTools> self(this);
    const int i = m_f.index;
    const LocalSubtitle cue = m_f.item.subtitles().at(i);
    // Comparing the whole cue as well as the index catches an edit that put another cue at the
    // same place. With i = 3, deleting cue 3 moves the next one to 3, and the picture must not be
    // linked to that one.
    const auto unchanged = [this, i, &cue] {
        return !m_f.disposed && m_f.index == i && i < m_f.item.subtitles().size() && m_f.item.subtitles().at(i) == cue;
    };
    m_host.openDialog();
    bool failed = false;
    try {
        // In turn with the player's other commands, so the release waits for it.
        auto grabbing = m_player.grabFrame();
        const std::optional<QByteArray> frame = co_await std::move(grabbing);
        if (!self)
            co_return;
        // Thrown so that a missing picture ends in the same failure message as an exception from
        // the player or the store.
        if (!frame || frame->isEmpty())
            throw std::runtime_error("no picture");
        if (unchanged()) {
            auto storing = m_store.saveScreenshot(m_f.item.id(), *frame);
            const QString name = co_await std::move(storing);
            if (!self)
                co_return;
            // Asked again because storing the picture took time as well. If the cue has changed,
            // nothing is linked and no message appears.
            if (unchanged()) {
                LocalCueTexts screenshots = m_f.item.screenshots();
                screenshots.insert(i, name);
                // Set here rather than through update(), which starts its save without handing
                // back the result that the message below depends on.
                m_f.item = m_f.item.copyWith({.screenshots = screenshots});
                m_f.dirty = true;
                m_host.toolsChanged();
                auto saving = m_host.save();
                const bool saved = co_await std::move(saving);
                if (!self)
                    co_return;
                m_host.toolMessage(saved ? screenshotSavedText() : screenshotUnlinkedText());
            }
        }
    } catch (const std::exception& e) {
        qWarning("learning screen: the screenshot was not stored: %s", e.what());
        failed = true;
    } catch (...) {
        failed = true;
    }
    // An exception can also arrive after this object was deleted, so the check comes before the
    // message.
    if (!self)
        co_return;
    if (failed)
        m_host.toolMessage(screenshotFailedText());
    m_host.returnFromDialog();
}

QCoro::Task<void> LocalLearningTools::viewScreenshot()
{
    if (m_host.dialogsBlocked() || !m_f.item.screenshots().contains(m_f.index))
        co_return;
    QPointer<LocalLearningTools> self(this);
    const QString name = m_f.item.screenshots().value(m_f.index);
    m_host.openDialog();
    // The read is handed to the page as a task, so the page can open before the picture has
    // arrived.
    auto reading = readScreenshot(&m_store, name);
    auto showing = m_host.page()->showScreenshot(m_f.index, std::move(reading));
    co_await std::move(showing);
    if (!self)
        co_return;
    m_host.returnFromDialog();
}

// Static, with the store and the name passed as parameters, so a read that is still running does
// not depend on this object. A failed read gives no value instead of an exception.
QCoro::Task<std::optional<QByteArray>> LocalLearningTools::readScreenshot(LocalMediaStore* store, QString name)
{
    try {
        auto reading = store->readScreenshot(name);
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        qWarning("learning screen: the screenshot could not be read: %s", e.what());
    }
    co_return std::nullopt;
}
