#pragma once

// Services a test starts for itself run as its children: they end with the test process, also
// when it dies, and are stopped when the test is done with them.

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

namespace test_support {

// To be called before `process` starts.
inline void endWithTestProcess(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

inline void stopChild(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace test_support
