/*
 * Offers open, save and folder dialogs as coroutines in which a cancelled dialog is an ordinary
 * result, not an error.
 */
#pragma once

#include "core/platform/platform_services.h"

#include <QPointer>
#include <QWidget>

// File dialogs of the desktop, opened window-modal and awaited without a nested event loop.
class QtFileDialogs : public FileDialogs {
    Q_OBJECT
public:
    explicit QtFileDialogs(QWidget* window, QObject* parent = nullptr);
    QCoro::Task<std::optional<QString>> openFile(OpenFileOptions options) override;
    QCoro::Task<QStringList> openFiles(OpenFileOptions options) override;
    QCoro::Task<std::optional<QString>> directory(QString title, QString acceptLabel) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                std::vector<FileTypeGroup> groups) override;

private:
    // Reads as null once the window is destroyed, so makeDialog gets no parent rather than a
    // dangling one.
    QPointer<QWidget> m_window;
};
