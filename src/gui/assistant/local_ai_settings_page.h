#pragma once

#include "core/assistant/local_ai_settings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppServices;
class BusyIndicator;
class FormField;
class PageFactories;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The form for the learner's chat-completions service: address, model, key and the two prompt
// templates. Edits `settings` when given (the assistant page's own, which then sees a save at
// once); otherwise makes, loads and disposes an instance of its own. Every rule and message
// comes from the settings object; the page checks nothing itself.
class LocalAiSettingsPage : public QWidget {
    Q_OBJECT
public:
    LocalAiSettingsPage(AppServices& services, LocalAiSettings* settings, QWidget* parent = nullptr);
    ~LocalAiSettingsPage() override;

    // The settings page's entry opens this page without a settings object.
    static void registerPage(PageFactories& pages, AppServices& services);

    LocalAiSettings* settings() const { return m_settings; }
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }

private:
    QCoro::Task<void> load(bool reload);
    QCoro::Task<void> save();
    void render();
    QWidget* buildForm();

    QPointer<LocalAiSettings> m_settings;
    bool m_ownsSettings = false;
    bool m_loaded = false;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<QString> m_saved;

    QStackedWidget* m_stack;
    FormField* m_endpoint = nullptr;
    FormField* m_model = nullptr;
    FormField* m_apiKey = nullptr;
    QCheckBox* m_removeKey = nullptr;
    QPlainTextEdit* m_wordPrompt = nullptr;
    QPlainTextEdit* m_sentencePrompt = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_reload = nullptr;
    QLabel* m_savedLabel = nullptr;
    QPushButton* m_save = nullptr;
    BusyIndicator* m_saveBusy = nullptr;
};
