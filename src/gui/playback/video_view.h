#pragma once

// The native video output: libmpv's render API drawing a NativeLocalMediaPlayback's picture into
// an OpenGL widget.

#include <QOpenGLWidget>
#include <QPointer>

class KeepAwake;
class NativeLocalMediaPlayback;
struct mpv_render_context;

// The whole frame fitted inside the widget on black, centred, its aspect kept; no controls, and
// the player's own subtitles only where the playback lets it draw them (lesson media). While the
// video plays and the view is shown it holds the keep-awake service. When the application leaves
// the foreground it pauses the playback (and does not resume it). The render context lives from
// the first paint until the view is deleted, its GL context goes, or the playback is disposed,
// whichever comes first.
class MpvVideoView : public QOpenGLWidget {
    Q_OBJECT
public:
    MpvVideoView(NativeLocalMediaPlayback& playback, KeepAwake* keepAwake, QWidget* parent);
    ~MpvVideoView() override;

    bool hasRenderContext() const { return m_render != nullptr; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void renderUpdate(void* context);
    void frameReady();
    void releaseRenderContext();
    void followPlayback();
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<NativeLocalMediaPlayback> m_playback;
    QPointer<KeepAwake> m_keepAwake;
    mpv_render_context* m_render = nullptr;
    bool m_shown = false;
    bool m_awake = false;
};
