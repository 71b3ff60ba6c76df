#pragma once

// The median of a benchmark's runs: the figure to quote on a noisy machine.

#include <algorithm>
#include <vector>

inline double benchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
