#pragma once

// The CPU time the calling thread has used, in nanoseconds.

#include <ctime>

#include <QtGlobal>

inline qint64 benchThreadCpuNanos()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
