#pragma once

#include <QWidget>

#include "core/appearance/local_media_layout.h"

class QLabel;
class QPushButton;
class AppearanceSettings;

// The settings page: the interface layout of this device with its save status, and the entries
// to the local media review plans and assistant settings.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    // The status line under the entries; empty when none is shown.
    static QString statusText(bool loading, int pendingSaves, const QString& error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    QWidget* m_cards[2] = {};
    QLabel* m_status;
    QLabel* m_error;
    QPushButton* m_retry;
};

// Pushes the settings page over the page that holds `from`. Every opener uses this.
void openSettingsPage(QWidget* from);
