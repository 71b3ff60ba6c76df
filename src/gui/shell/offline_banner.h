#pragma once

#include <QFrame>

// Shown while the sign-in state was restored from this device without the service: offers the
// offline courses and another try at restoring.
class OfflineBanner : public QFrame {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);
};
