/*
 * Each call rereads the status file up to the named line and returns its number, or -1 when file
 * or line is missing.
 */
#pragma once

// The process's resident memory, from /proc/self/status: now (VmRSS) and its peak (VmHWM).

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline long benchStatusKiB(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        // The colon rules out longer names that merely begin with the field.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            // atol skips the padding and stops at the unit: "VmRSS:   1234 kB" gives 1234.
            value = std::atol(line + n + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

inline long benchRssKiB() { return benchStatusKiB("VmRSS"); }
inline long benchPeakRssKiB() { return benchStatusKiB("VmHWM"); }
