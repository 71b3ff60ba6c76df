/*
 * Finds the widget for a playback's picture through the platform registry and falls back to a
 * black box, so a missing registry, an unregistered output or a null view from the output still
 * gives the caller a widget.
 */
#include "gui/playback/video_output.h"

#include "core/platform/platform_registry.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QPainter>
#include <QWidget>

namespace {

// Paints itself: a style sheet rule for plain widgets must not turn the box another colour.
class BlackBox : public QWidget {
public:
    explicit BlackBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("video-black-box"));
        // Tells Qt that paintEvent covers the whole widget, so no background is drawn first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), KorrinTheme::current().videoBackground);
    }
};

} // namespace

QWidget* createBlackVideoBox(QWidget* parent)
{
    return new BlackBox(parent);
}

QWidget* createVideoView(const PlatformRegistry* registry, LocalMediaPlayback& playback, QWidget* parent)
{
    auto* output = registry ? registry->service<VideoOutput>(QString::fromLatin1(platform_names::videoOutput)) : nullptr;
    if (output) {
        if (QWidget* view = output->createView(playback, parent))
            return view;
    }
    return createBlackVideoBox(parent);
}

QWidget* createVideoView(LocalMediaPlayback& playback, QWidget* parent)
{
    // Without services above the parent the registry goes on as null, which leads to the black
    // box.
    AppServices* services = ServiceScope::maybeOf(parent);
    return createVideoView(services ? &services->platform() : nullptr, playback, parent);
}
