#pragma once

#include "core/platform/platform_services.h"

class BuildAppInformation : public AppInformation {
    Q_OBJECT
public:
    using AppInformation::AppInformation;
    ApplicationInfo info() const override;
};

// Inhibits the screen saver over the desktop's D-Bus service; a no-op where there is none.
class ScreenSaverKeepAwake : public KeepAwake {
    Q_OBJECT
public:
    using KeepAwake::KeepAwake;
    ~ScreenSaverKeepAwake() override;
    void acquire(QString reason) override;
    void release() override;

private:
    int m_count = 0;
    quint32 m_cookie = 0;
    bool m_waiting = false;
};
