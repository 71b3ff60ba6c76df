#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The per-user application-support directory and the temporary directory. Built once by the
// program's composition root and handed to the stores as plain values; tests point both at
// temporary folders of their own.
struct AppDirectories {
    QString data;
    QString temp;

    // The standard locations of this user; the data directory is created when missing.
    static AppDirectories standard();
};

// The data directory held by one running program. Two copies on one directory would take each
// other's work in progress for leftovers (an import's unfinished copy, say) and remove it; the
// second copy does not start. The lock is the kernel's, so it ends with the process however the
// process ends.
class AppDataLock : public QObject {
    Q_OBJECT
public:
    // Takes the lock of `dataDirectory`. Throws StateError with the text to show when another
    // program (or another lock of this one) holds it, or when no lock can be taken at all.
    static std::unique_ptr<AppDataLock> acquire(const QString& dataDirectory);
    ~AppDataLock() override;

private:
    AppDataLock() = default;
    int m_directoryFd = -1;
    int m_fileFd = -1;
};
