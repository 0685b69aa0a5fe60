/*
 * Reads the performance counter as seconds and condenses a list of run times to its minimum and
 * median.
 */
#pragma once

#include <windows.h>
#include <algorithm>
#include <vector>

// Seconds on the performance counter.
inline double Now() {
    // The frequency is fixed while the system runs, so it is asked once.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

// The figures are given in milliseconds.
inline double Ms(double seconds) {
    return seconds * 1000;
}

struct Summary {
    double min = 0;
    double median = 0;
};

// Sorts its own copy, so the caller's runs keep their order; an empty list gives zeros.
inline Summary Summarize(std::vector<double> times) {
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    // Sorted times 1, 2, 4, 10 give (2 + 4) / 2 = 3, and 1, 2, 4 give 2.
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {times.front(), median};
}
