#include "gui/playback/video_view.h"

#include "core/base/task.h"
#include "core/platform/platform_services.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/ui/theme.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mpv/render_gl.h>

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

MpvVideoView::MpvVideoView(NativeLocalMediaPlayback& playback, KeepAwake* keepAwake, QWidget* parent)
    : QOpenGLWidget(parent), m_playback(&playback), m_keepAwake(keepAwake)
{
    setObjectName(QStringLiteral("video-view"));
    connect(&playback, &NativeLocalMediaPlayback::renderOutputReleasing, this, [this] {
        releaseRenderContext();
        followPlayback();
    });
    connect(&playback, &LocalMediaPlayback::playingChanged, this, &MpvVideoView::followPlayback);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MpvVideoView::applicationStateChanged);
}

MpvVideoView::~MpvVideoView()
{
    // The base class destroys the GL context after this, and the player may still be released:
    // neither may call back into the part of the view that is gone by then.
    if (QOpenGLContext* gl = context())
        disconnect(gl, nullptr, this, nullptr);
    if (m_playback)
        disconnect(m_playback, nullptr, this, nullptr);
    releaseRenderContext();
    if (m_awake && m_keepAwake)
        m_keepAwake->release();
}

void MpvVideoView::initializeGL()
{
    // A new window means a new GL context: the render context goes with the old one and is made
    // again here.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvVideoView::releaseRenderContext,
            Qt::UniqueConnection);
    if (m_render || !m_playback || !m_playback->renderHandle())
        return;
    mpv_opengl_init_params gl{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, m_playback->renderHandle(), params) < 0) {
        m_render = nullptr;   // stays black
        return;
    }
    mpv_render_context_set_update_callback(m_render, &MpvVideoView::renderUpdate, this);
    m_playback->setRenderOutput(true);
}

void MpvVideoView::paintGL()
{
    if (!m_render) {
        QOpenGLFunctions* gl = context()->functions();
        const QColor background = KorrinTheme::current().videoBackground;
        gl->glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The player clears the whole target to black and letterboxes the frame inside it.
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), qRound(width() * ratio),
                       qRound(height() * ratio), 0};
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
}

void MpvVideoView::renderUpdate(void* context)
{
    // libmpv's thread: only post. The callback is cleared before the view goes.
    QMetaObject::invokeMethod(static_cast<MpvVideoView*>(context), &MpvVideoView::frameReady, Qt::QueuedConnection);
}

void MpvVideoView::frameReady()
{
    if (m_render && (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        update();
}

void MpvVideoView::releaseRenderContext()
{
    if (!m_render)
        return;
    // The player first stops drawing into the context (a no-op while it is being disposed).
    if (m_playback)
        m_playback->setRenderOutput(false);
    makeCurrent();
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(std::exchange(m_render, nullptr));
    doneCurrent();
}

void MpvVideoView::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    m_shown = true;
    followPlayback();
}

void MpvVideoView::hideEvent(QHideEvent* event)
{
    QOpenGLWidget::hideEvent(event);
    m_shown = false;
    followPlayback();
}

void MpvVideoView::followPlayback()
{
    const bool awake = m_shown && m_playback && !m_playback->isDisposed() && m_playback->hasVideo()
                       && m_playback->isPlaying();
    if (awake == m_awake)
        return;
    m_awake = awake;
    if (!m_keepAwake)
        return;
    if (awake)
        m_keepAwake->acquire(QStringLiteral("正在播放视频"));
    else
        m_keepAwake->release();
}

void MpvVideoView::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive || !m_playback || !m_playback->isPlaying())
        return;
    QCoro::Task<void> pausing = m_playback->pause();
    startTask(this, std::move(pausing));
}
