#pragma once

// The native video output: libmpv's render API drawing a NativeLocalMediaPlayback's picture with
// OpenGL off screen, shown by a plain widget.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class KeepAwake;
class NativeLocalMediaPlayback;
class QOffscreenSurface;
class QOpenGLContext;
class QTimer;
struct mpv_render_context;

// The whole frame fitted inside the widget on black, centred, its aspect kept; no controls, and
// the player's own subtitles only where the playback lets it draw them (lesson media). While the
// video plays and the view is shown it holds the keep-awake service. When the application leaves
// the foreground it pauses the playback (and does not resume it). The render context lives from
// the first paint until the view is deleted or the playback is disposed, whichever comes first.
//
// The player draws into an off-screen framebuffer whose pixels the view paints like any other
// widget: the window stays a plain one (OpenGL is loaded only once a video shows, and the window
// is never made anew for it), and the widgets laid over the picture (the subtitle mask, notices)
// and the clipping of rounded cards and scroll areas work as everywhere else.
class MpvVideoView : public QWidget {
    Q_OBJECT
public:
    MpvVideoView(NativeLocalMediaPlayback& playback, KeepAwake* keepAwake, QWidget* parent);
    ~MpvVideoView() override;

    bool hasRenderContext() const { return m_render != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void renderUpdate(void* context);
    void createRenderContext();
    void renderFrame();
    void frameReady();
    void releaseRenderContext();
    void followPlayback();
    void applicationStateChanged(Qt::ApplicationState state);

    struct RenderTarget;
    QPointer<NativeLocalMediaPlayback> m_playback;
    QPointer<KeepAwake> m_keepAwake;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_gl;
    std::unique_ptr<RenderTarget> m_target;
    mpv_render_context* m_render = nullptr;
    QImage m_frame;
    QTimer* m_due = nullptr; // until the next frame is due
    bool m_stale = true;
    bool m_triedRender = false;
    bool m_shown = false;
    bool m_awake = false;
};
