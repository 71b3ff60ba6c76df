#pragma once

#include "core/local_media/local_media_item.h"
#include "core/local_media/local_subtitle_export.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// "导出字幕": writes the item's cues, as corrected on the learning screen, to a new SRT file
// through the save dialog, or copies the same text. The imported subtitle file and the item are
// never changed. Pushed as a full page; it gives no result.
class LocalSubtitleExportPage : public QWidget {
    Q_OBJECT
public:
    explicit LocalSubtitleExportPage(LocalMediaItem item, QWidget* parent = nullptr);

    // State, for tests.
    LocalSubtitleExportKind kind() const { return m_kind; }
    bool applyOffset() const { return m_applyOffset; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    // The export as the page shows it now.
    LocalSubtitleExport currentExport() const;

    // The offset's second line: seconds in their shortest exact form, at least one decimal.
    static QString offsetSecondsText(qint64 offsetMs);

private:
    QCoro::Task<void> save();
    // True when a file was written, false when the learner cancelled; throws on failure.
    QCoro::Task<bool> saveFile(QString suggestedName, QString text);
    void copy();
    void render();

    const LocalMediaItem m_item;
    LocalSubtitleExportKind m_kind = LocalSubtitleExportKind::original;
    bool m_applyOffset = true;
    bool m_busy = false;
    std::optional<QString> m_message;

    QComboBox* m_kindMenu;
    QCheckBox* m_offsetSwitch;
    QLabel* m_count;
    QPushButton* m_save;
    QPushButton* m_copy;
    QLabel* m_messageLabel;
    QLabel* m_preview;
};
