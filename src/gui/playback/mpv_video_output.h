#pragma once

#include "gui/playback/video_output.h"

#include <QPointer>

class KeepAwake;

// The video output the host registers: an MpvVideoView for a native playback, a black box for
// any other playback and for a native one opened without a picture.
class MpvVideoOutput : public VideoOutput {
    Q_OBJECT
public:
    // `keepAwake` may be null (nothing is held then).
    explicit MpvVideoOutput(KeepAwake* keepAwake, QObject* parent = nullptr);
    QWidget* createView(LocalMediaPlayback& playback, QWidget* parent) override;

private:
    QPointer<KeepAwake> m_keepAwake;
};
