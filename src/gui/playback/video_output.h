#pragma once

// The platform service that shows a player's picture. The core cannot name widgets, so the
// interface lives here; the host registers the native one under platform_names::videoOutput.

#include "core/platform/platform_services.h"

class LocalMediaPlayback;
class PlatformRegistry;
class QWidget;

class VideoOutput : public PlatformService {
    Q_OBJECT
public:
    using PlatformService::PlatformService;
    // A widget showing `playback`'s picture, a child of `parent`. It may be created before or
    // after `open`, deleted at any time, and outlives its playback safely. One at a time per
    // playback.
    virtual QWidget* createView(LocalMediaPlayback& playback, QWidget* parent) = 0;
};

// The picture area without a picture: a plain black widget ("video-black-box").
QWidget* createBlackVideoBox(QWidget* parent);

// The registered output's view of `playback`, or a black box when no output is registered.
QWidget* createVideoView(const PlatformRegistry* registry, LocalMediaPlayback& playback, QWidget* parent);
// The same, with the registry of the services above `parent` (ServiceScope).
QWidget* createVideoView(LocalMediaPlayback& playback, QWidget* parent);
