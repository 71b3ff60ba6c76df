#include "gui/playback/video_view.h"

#include "core/base/task.h"
#include "core/platform/platform_services.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/ui/theme.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QTimer>

#include <mpv/render_gl.h>

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

// The texture the player draws each frame into and the view reads back: a framebuffer of the
// view's own context, made and deleted while that context is current.
struct MpvVideoView::RenderTarget {
    RenderTarget(QOpenGLContext& gl, QSize pixels) : size(pixels)
    {
        QOpenGLFunctions* f = gl.functions();
        f->glGenTextures(1, &texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f->glTexImage2D(GL_TEXTURE_2D, 0, gl.isOpenGLES() ? GL_RGBA : GL_RGBA8, pixels.width(), pixels.height(), 0,
                        GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        f->glGenFramebuffers(1, &framebuffer);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        f->glBindFramebuffer(GL_FRAMEBUFFER, gl.defaultFramebufferObject());
    }
    ~RenderTarget()
    {
        // Without the context the objects go with it.
        if (QOpenGLContext* gl = QOpenGLContext::currentContext()) {
            gl->functions()->glDeleteFramebuffers(1, &framebuffer);
            gl->functions()->glDeleteTextures(1, &texture);
        }
    }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    QSize size;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    bool complete = false;
};

MpvVideoView::MpvVideoView(NativeLocalMediaPlayback& playback, KeepAwake* keepAwake, QWidget* parent)
    : QWidget(parent), m_playback(&playback), m_keepAwake(keepAwake)
{
    setObjectName(QStringLiteral("video-view"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&playback, &NativeLocalMediaPlayback::renderOutputReleasing, this, [this] {
        releaseRenderContext();
        followPlayback();
        update();
    });
    connect(&playback, &LocalMediaPlayback::playingChanged, this, &MpvVideoView::followPlayback);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MpvVideoView::applicationStateChanged);
    m_due = new QTimer(this);
    m_due->setSingleShot(true);
    m_due->setTimerType(Qt::PreciseTimer);
    connect(m_due, &QTimer::timeout, this, [this] {
        m_stale = true;
        update();
    });
}

MpvVideoView::~MpvVideoView()
{
    // The player may still be released after this: it may not call back into a view that is gone.
    if (m_playback)
        disconnect(m_playback, nullptr, this, nullptr);
    releaseRenderContext();
    if (m_awake && m_keepAwake)
        m_keepAwake->release();
}

void MpvVideoView::createRenderContext()
{
    if (!m_playback || !m_playback->renderHandle())
        return;
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(QSurfaceFormat::defaultFormat());
    surface->create();
    auto gl = std::make_unique<QOpenGLContext>();
    gl->setFormat(surface->format());
    if (!surface->isValid() || !gl->create() || !gl->makeCurrent(surface.get()))
        return;   // stays black
    mpv_opengl_init_params init{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* render = nullptr;
    const bool created = mpv_render_context_create(&render, m_playback->renderHandle(), params) >= 0;
    gl->doneCurrent();
    if (!created)
        return;
    m_surface = std::move(surface);
    m_gl = std::move(gl);
    m_render = render;
    m_stale = true;
    mpv_render_context_set_update_callback(m_render, &MpvVideoView::renderUpdate, this);
    m_playback->setRenderOutput(true);
}

void MpvVideoView::renderFrame()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size(qRound(width() * ratio), qRound(height() * ratio));
    if (size.isEmpty() || !m_gl->makeCurrent(m_surface.get()))
        return;
    if (!m_target || m_target->size != size) {
        m_target.reset();
        m_target = std::make_unique<RenderTarget>(*m_gl, size);
    }
    if (!m_target->complete) {
        m_gl->doneCurrent();
        return;   // the last frame stays
    }
    // The player clears the whole target to black and letterboxes the frame inside it. Into a
    // framebuffer of its own (not flipped, as a window would need) it writes the top row first,
    // as an image holds it.
    mpv_opengl_fbo fbo{static_cast<int>(m_target->framebuffer), size.width(), size.height(), 0};
    // The frame is due by now (frameReady waits for its time): the call does not wait again.
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGBX8888);
    QOpenGLFunctions* f = m_gl->functions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, m_target->framebuffer);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, m_frame.bits());
    f->glBindFramebuffer(GL_FRAMEBUFFER, m_gl->defaultFramebufferObject());
    m_frame.setDevicePixelRatio(ratio);
    m_gl->doneCurrent();
}

void MpvVideoView::paintEvent(QPaintEvent*)
{
    if (!m_triedRender) {
        m_triedRender = true;
        createRenderContext();
    }
    if (m_render && m_stale) {
        m_stale = false;
        renderFrame();
    }
    QPainter painter(this);
    if (m_render && !m_frame.isNull())
        painter.drawImage(QPoint(0, 0), m_frame);
    else
        painter.fillRect(rect(), KorrinTheme::current().videoBackground);
}

void MpvVideoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stale = true;
}

void MpvVideoView::renderUpdate(void* context)
{
    // libmpv's thread: only post. The callback is cleared before the view goes.
    QMetaObject::invokeMethod(static_cast<MpvVideoView*>(context), &MpvVideoView::frameReady, Qt::QueuedConnection);
}

void MpvVideoView::frameReady()
{
    if (!m_render || !(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;
    // The player hands a frame over ahead of its time; the view draws it when it is due, and the
    // interface thread goes on meanwhile instead of waiting inside the render call.
    mpv_render_frame_info next{};
    mpv_render_param info{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next};
    qint64 waitUs = 0;
    if (m_playback && m_playback->renderHandle() && mpv_render_context_get_info(m_render, info) >= 0
        && (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) && next.target_time > 0)
        waitUs = next.target_time - mpv_get_time_us(m_playback->renderHandle());
    if (waitUs > 1000) {
        m_due->start(int(waitUs / 1000));
        return;
    }
    m_due->stop();
    m_stale = true;
    update();
}

void MpvVideoView::releaseRenderContext()
{
    if (!m_render)
        return;
    // The player first stops drawing into the context (a no-op while it is being disposed).
    if (m_playback)
        m_playback->setRenderOutput(false);
    m_gl->makeCurrent(m_surface.get());
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(std::exchange(m_render, nullptr));
    m_target.reset();
    m_gl->doneCurrent();
    m_gl.reset();
    m_surface.reset();
    m_frame = QImage();
}

void MpvVideoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
    followPlayback();
}

void MpvVideoView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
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
