/*
 * Holds the fallback for players without looping and the shared no-sound text, which
 * playerFailureText recognises only by an exact match.
 */
#include "core/playback/local_media_playback.h"

#include "core/base/errors.h"

QCoro::Task<void> LocalMediaPlayback::setLooping(bool)
{
    throw PlaybackError(QStringLiteral("这个播放器不支持循环播放"));
    // Never reached, but it makes this a coroutine, so the error surfaces at co_await instead of
    // from the call.
    co_return;
}

QString noAudioOutputText()
{
    return QStringLiteral("无法打开本机的声音输出，请检查声音设备或系统的声音服务后重试");
}

QString playerFailureText(const QString& message, const QString& ownText)
{
    return message == noAudioOutputText() ? message : ownText;
}
