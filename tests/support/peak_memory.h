#pragma once

// How much resident memory a piece of a test took at its peak, from the kernel's own count
// (Linux): memory is a figure a test can check without timing anything.

#include <QByteArray>
#include <QFile>

namespace test_support {

// What a call may cost beyond the bytes it is allowed to hold: the allocator's own rounding and
// the arenas and stacks of the threads it wakes.
inline constexpr qint64 kProcessSlackBytes = 8 * 1024 * 1024;

// A "Name:  value kB" line of /proc/self/status, in KiB; -1 when it cannot be read.
inline qint64 statusKiB(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

class PeakMemory {
public:
    // Resets the process's high-water mark to what it holds now.
    PeakMemory()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        m_reset = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
        m_startKiB = statusKiB("VmRSS:");
    }
    bool valid() const { return m_reset && m_startKiB > 0; }
    // The most the process has held since the start, above what it held then.
    qint64 grownKiB() const { return statusKiB("VmHWM:") - m_startKiB; }

private:
    bool m_reset = false;
    qint64 m_startKiB = -1;
};

} // namespace test_support
