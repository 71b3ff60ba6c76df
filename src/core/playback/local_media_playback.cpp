#include "core/playback/local_media_playback.h"

#include "core/base/errors.h"

QCoro::Task<void> LocalMediaPlayback::setLooping(bool)
{
    throw PlaybackError(QStringLiteral("这个播放器不支持循环播放"));
    co_return;
}
