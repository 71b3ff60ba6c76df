#pragma once

#include "core/local_learning/local_learning_fields.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class LocalLearningHost;
class LocalMediaStore;
class LocalSentencePlayer;

// What the tools ask of the learning screen they belong to.
class LocalLearningToolsHost {
public:
    virtual ~LocalLearningToolsHost() = default;
    // The page that shows the screen; none once the visit has ended.
    virtual LocalLearningHost* page() const = 0;
    // Another dialog, a completion or the leave keeps the tools' dialogs closed.
    virtual bool dialogsBlocked() const = 0;
    // The screen is started and its page is the one shown.
    virtual bool screenShown() const = 0;
    // A dialog or page of the screen opens: the study clock stops.
    virtual void openDialog() = 0;
    // It closed again.
    virtual void returnFromDialog() = 0;
    // Saves the item as it is now; false when the store refused it.
    virtual QCoro::Task<bool> save() = 0;
    // The working copy becomes `item`, and is saved.
    virtual void update(const LocalMediaItem& item) = 0;
    // Fields changed: the screen shows them.
    virtual void toolsChanged() = 0;
    // A short notice on the screen.
    virtual void toolMessage(const QString& text) = 0;
};

// The learning screen's tools menu: which entries can be used, and each entry's work (the cue's
// note, its screenshot, and the pages opened over the screen until they close).
class LocalLearningTools : public QObject {
public:
    static QString screenshotUnsupportedText();
    static QString screenshotSavedText();
    static QString screenshotUnlinkedText();
    static QString screenshotFailedText();

    LocalLearningTools(LocalLearningFields& fields, LocalLearningToolsHost& host, LocalSentencePlayer& player,
                       LocalMediaStore& store);

    // The tools menu can be used (no completion saving, not leaving).
    bool toolsEnabled() const;
    // An entry of the tools menu is enabled.
    bool toolEnabled(LocalLearningTool tool) const;
    // Runs an entry: the note, the screenshots, or a page pushed over the screen until it closes.
    QCoro::Task<void> learningTool(LocalLearningTool tool);
    QCoro::Task<void> editNote();
    QCoro::Task<void> captureScreenshot();
    QCoro::Task<void> viewScreenshot();
    // The settings page, pushed over the screen until it closes.
    QCoro::Task<void> openSettings();

private:
    bool hasCue() const { return !m_f.item.subtitles().isEmpty(); }
    static QCoro::Task<std::optional<QByteArray>> readScreenshot(LocalMediaStore* store, QString name);

    LocalLearningFields& m_f;
    LocalLearningToolsHost& m_host;
    LocalSentencePlayer& m_player;
    LocalMediaStore& m_store;
};
