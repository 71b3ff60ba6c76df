#pragma once

#include "core/local_media/local_media_item.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "收藏到词句本": copies one cue of an item, and words of it the learner chooses, into the
// signed-in account's current sentence and vocabulary notebooks. Nothing on the device changes.
// Every save is pinned to the account that was signed in when it began; a change of account
// resets what the page marked as saved. Reaches the sign-in state through the window's root and
// counts as signed out without one.
class LocalMediaNotebookPage : public QWidget {
    Q_OBJECT
public:
    // `index` must name a cue of the item.
    LocalMediaNotebookPage(LocalMediaItem item, int index, QWidget* parent = nullptr);

    // Saves the sentence (true) or the chosen words not yet saved (false). Reports only through
    // the message line. Does nothing while a save runs or without a signed-in user.
    QCoro::Task<void> save(bool sentence);

    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    const QSet<QString>& savedWords() const { return m_savedWords; }
    const QStringList& chosenWords() const { return m_chosenWords; }
    bool sentenceSaved() const { return m_sentenceSaved; }

    static constexpr int maxNoteLength = 4000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void toggleWord(const QString& word);
    void openLogin();

    const LocalMediaItem m_item;
    const int m_index;
    const QStringList m_words;

    bool m_busy = false;
    std::optional<QString> m_message;
    QSet<QString> m_savedWords;
    QStringList m_chosenWords;
    bool m_sentenceSaved = false;
    std::optional<qint64> m_accountId;

    QWidget* m_signedIn;
    QWidget* m_signedOut;
    QPlainTextEdit* m_note;
    QPushButton* m_saveSentence;
    QList<QPushButton*> m_chips;
    QPushButton* m_saveWords;
    QProgressBar* m_progress;
    QLabel* m_messageLabel;
};
