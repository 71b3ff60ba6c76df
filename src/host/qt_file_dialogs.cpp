/*
 * Runs file dialogs as coroutines. Each public method sets up a dialog from makeDialog and awaits
 * runDialog, which opens it, suspends until it finishes or is destroyed, and returns the chosen
 * paths. An empty list stands for a dialog that was cancelled or destroyed; the methods that
 * return a single path turn it into nullopt.
 */
#include "qt_file_dialogs.h"

#include "core/base/task.h"
#include "gui/ui/file_dialog_look.h"

#include <QFileDialog>

namespace {

// Builds Qt's filter strings: the label "Audio" with the extensions mp3 and wav gives "Audio
// (*.mp3 *.wav)". Extensions therefore come without a leading dot.
QStringList nameFilters(const std::vector<FileTypeGroup>& groups)
{
    QStringList filters;
    for (const auto& g : groups) {
        QStringList patterns;
        for (const auto& ext : g.extensions)
            patterns << QStringLiteral("*.") + ext;
        // Both values go in through one arg call, so a "%2" inside a label is not taken for a
        // placeholder.
        filters << QStringLiteral("%1 (%2)").arg(g.label, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QCoro::Task<QStringList> runDialog(QFileDialog* dialog)
{
    // The dialog can be destroyed during the wait together with its parent window, so after the
    // co_await it is reached only through this guard.
    QPointer<QFileDialog> guard(dialog);
    auto closing = signalOrDestroyed(dialog, &QDialog::finished);
    dialog->open();
    // Destroyed with its window, the dialog chose nothing.
    const std::optional<int> result = co_await std::move(closing);
    QStringList files;
    if (guard && result == QDialog::Accepted)
        files = guard->selectedFiles();
    if (guard)
        guard->deleteLater();
    co_return files;
}

QFileDialog* makeDialog(QWidget* window, const QString& title, const QString& acceptLabel)
{
    auto* dialog = new QFileDialog(window ? window : nullptr, title);
    dialog->setWindowModality(Qt::WindowModal);
    if (!acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    prepareFileDialog(dialog, window);
    return dialog;
}

} // namespace

QtFileDialogs::QtFileDialogs(QWidget* window, QObject* parent) : FileDialogs(parent), m_window(window) {}

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(OpenFileOptions options)
{
    auto* dialog = makeDialog(m_window, options.title, options.acceptLabel);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters(options.groups));
    if (!options.initialDirectory.isEmpty())
        dialog->setDirectory(options.initialDirectory);
    const QStringList files = co_await runDialog(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> QtFileDialogs::openFiles(OpenFileOptions options)
{
    auto* dialog = makeDialog(m_window, options.title, options.acceptLabel);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(nameFilters(options.groups));
    if (!options.initialDirectory.isEmpty())
        dialog->setDirectory(options.initialDirectory);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::directory(QString title, QString acceptLabel)
{
    auto* dialog = makeDialog(m_window, title, acceptLabel);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QStringList files = co_await runDialog(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName,
                                                           std::vector<FileTypeGroup> groups)
{
    auto* dialog = makeDialog(m_window, title, QStringLiteral("保存"));
    // No file mode is set here: Qt's default, AnyFile, accepts a name that does not exist yet.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(nameFilters(groups));
    dialog->selectFile(suggestedName);
    const QStringList files = co_await runDialog(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}
