/*
 * Picks the widget that shows a playback by its concrete type and its current state.
 */
#include "gui/playback/mpv_video_output.h"

#include "core/platform/platform_services.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/playback/video_view.h"

MpvVideoOutput::MpvVideoOutput(KeepAwake* keepAwake, QObject* parent) : VideoOutput(parent), m_keepAwake(keepAwake) {}

QWidget* MpvVideoOutput::createView(LocalMediaPlayback& playback, QWidget* parent)
{
    auto* native = qobject_cast<NativeLocalMediaPlayback*>(&playback);
    // A native playback that is not open yet passes this test, since its picture may still come
    // with the open.
    if (!native || native->isDisposed() || (native->isOpen() && !native->hasVideo()))
        return createBlackVideoBox(parent);
    return new MpvVideoView(*native, m_keepAwake, parent);
}
