#pragma once

#include "core/appearance/local_media_layout.h"
#include "core/local_learning/local_media_learning_state.h"
#include "gui/local_learning/learning_presentation.h"
#include "gui/local_learning/learning_tools.h"
#include "gui/local_learning/learning_view.h"
#include "gui/ui/navigator.h"
#include "gui/ui/theme_restyle_hold.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class LocalLearningToolsButton;
class LocalMediaItem;
class LocalMediaStore;
class PageFactories;
class PageTopBar;
class QLineEdit;
class QToolButton;

// What the learning page takes from the program: the engine's environment, the picture of the
// player and the tools menu's pages.
struct LocalLearningPageEnvironment : LocalLearningEnvironment {
    LocalVideoViewFactory videoView;                                    // none: a black box
    LocalLearningToolPages tools = LocalLearningToolPages::standard(); // the tools menu's pages
};

// The learning screen for one imported item, pushed over the library: it plays the media cue by
// cue while the learner types what they hear, and saves the progress through the store. It
// closes itself once its last save succeeded; back, Escape and closing the window all go
// through that leave.
//
// The page is the frame: it owns the keys, the dialogs, the pages opened over it and the layout's
// body. Its engine (LocalMediaLearningState) holds and drives everything else and outlives the
// page until the last save and the player's release are done.
class LocalMediaLearningPage : public QWidget, public BackGuard, public WindowCloseGuard, public LocalLearningHost {
    Q_OBJECT
public:
    // Registers the screen with a window's page factories, for the library's "播放".
    static void registerPage(PageFactories& pages, LocalLearningPageEnvironment environment);

    LocalMediaLearningPage(const LocalMediaItem& item, LocalMediaStore& store, LocalMediaLayout layout,
                           std::function<void(LocalMediaLayout)> onLayoutChanged,
                           LocalLearningPageEnvironment environment, QWidget* parent = nullptr);
    ~LocalMediaLearningPage() override;

    LocalMediaLearningState& state() const { return *m_state; }
    // The side panel, video, translation and mask as the learner arranged them.
    LocalLearningPresentation& presentation() const { return *m_presentation; }
    QLineEdit* input() const;

    bool allowBack() override;
    bool allowWindowClose() override;

    // ---- keys: true when handled ----
    // The dictation input's keys (F2, F4, Space, Tab, backquote), once the media is ready.
    bool inputKey(const QKeyEvent& event);
    // The screen's keys (1, F2, F4, Space); `inputFocused` tells whether the input has the focus.
    bool pageKey(const QKeyEvent& event, bool inputFocused);

    // ---- what the engine asks ----
    bool isShown() const override;
    QCoro::Task<std::optional<bool>> askCompletion(int total, int mastered, int ignored) override;
    QCoro::Task<std::optional<QString>> askNote(int index, QString note) override;
    QCoro::Task<std::optional<qint64>> askSubtitleOffset(qint64 offsetMs) override;
    QCoro::Task<void> showScreenshot(int index, QCoro::Task<std::optional<QByteArray>> picture) override;
    bool hasToolPage(LocalLearningTool tool) const override;
    QCoro::Task<void> openToolPage(LocalLearningTool tool) override;
    QCoro::Task<void> openSettings() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    // The body of another layout takes the current one's place a few turns of the event loop
    // after the choice; until then the current one stays shown and takes the learner's typing.
    void prepareView();
    void replaceView();
    // The bar with the tools and the settings; a view adds its own actions.
    void buildBar();
    void focusWhereTyping(bool input);
    void closeRoute();
    // Ends the visit: the engine writes its last save, and the window waits for it.
    void endVisit();
    // The window closes without waiting for a save that works; the last one is still tried.
    void closeWindowUnsaved();
    // A window close whose save failed: the learner closes anyway, tries again, or stays.
    QCoro::Task<void> askCloseUnsaved();

    // Lives at least as long as the page (detachHost in the destructor lets it go).
    LocalMediaLearningState* m_state;
    LocalLearningPresentation* m_presentation;
    PageTopBar* m_bar = nullptr;
    LocalLearningView* m_view;
    LocalMediaLayout m_viewLayout;
    bool m_replacing = false;
    // Holds back the program's restyle while the layout's body is being replaced.
    std::unique_ptr<ThemeRestyleHold> m_restyleHold;
    LocalVideoViewFactory m_videoView;
    LocalLearningToolPages m_toolPages;
    LocalLearningToolsButton* m_tools;
    QToolButton* m_settings;
    bool m_closeWindowAfterLeave = false;
    // A window close whose last save failed; the next close quits anyway.
    bool m_windowCloseFailed = false;
    bool m_askingClose = false;
};
