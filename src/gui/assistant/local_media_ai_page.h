#pragma once

#include "core/assistant/local_ai_client.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class FormField;
class LocalAiSettings;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// "AI 词句讲解": explains the current subtitle sentence, or a word of it, through the learner's
// own chat-completions service. Fills the chosen template into an editable question, sends only
// that text and shows the answer. A result that arrives after a cancel, a mode change, an edit,
// a configuration change or the page's end is dropped (the generation no longer matches).
class LocalMediaAiPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { sentence, word };

    LocalMediaAiPage(AppServices& services, QString sentence, QString translation, std::optional<QString> word,
                     QWidget* parent = nullptr);
    ~LocalMediaAiPage() override;

    Mode mode() const { return m_mode; }
    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    LocalAiSettings* settings() const { return m_settings; }

private:
    QCoro::Task<void> load();
    QCoro::Task<void> send();
    QCoro::Task<void> configure();
    void configurationChanged();
    void renderPrompt();
    void invalidate();
    void chooseMode(Mode mode);
    void render();
    QWidget* buildBody();

    AppServices* m_services;
    QString m_sentence;
    QString m_translation;
    std::optional<QString> m_word;
    LocalAiSettings* m_settings;
    LocalAiClient m_client;

    Mode m_mode;
    bool m_loaded = false;
    bool m_busy = false;
    int m_generation = 0;
    int m_seenRevision = 0;
    bool m_fillingPrompt = false;
    std::shared_ptr<LocalAiCall> m_call;
    std::optional<LocalAiAnswer> m_answer;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;

    QStackedWidget* m_stack;
    QLabel* m_sentenceLabel = nullptr;
    QLabel* m_translationLabel = nullptr;
    QFrame* m_setupCard = nullptr;
    QLabel* m_setupText = nullptr;
    QPushButton* m_sentenceChip = nullptr;
    QPushButton* m_wordChip = nullptr;
    FormField* m_wordField = nullptr;
    QPlainTextEdit* m_prompt = nullptr;
    QLabel* m_target = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QFrame* m_answerCard = nullptr;
    QLabel* m_answerText = nullptr;
    QLabel* m_truncated = nullptr;
};
