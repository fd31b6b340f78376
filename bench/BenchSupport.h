#pragma once

#include <QString>

#include <functional>

// The benchmark database: 100,000 clients with 1,000,000 visits, built once and kept in
// $RUVO_BENCH_DIR (default /tmp/ruvo-bench) for later runs.
QString EnsureBenchDatabase();

// Runs work the given number of times and returns the median time in milliseconds.
double MedianMs(int runs, const std::function<void()>& work);
