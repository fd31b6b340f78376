#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

// The benchmark database: 100,000 clients with 1,000,000 visits, built once and kept in
// $RUVO_BENCH_DIR (default /tmp/ruvo-bench) for later runs.
QString EnsureBenchDatabase();

// Runs work the given number of times and returns the median time in milliseconds.
double MedianMs(int runs, const std::function<void()>& work);

// A private settings folder and the offscreen platform, for benchmarks that open windows; make it before
// the application object.
class BenchWindowEnvironment
{
public:
    BenchWindowEnvironment();

private:
    QTemporaryDir m_config;
};

// A fresh settings folder whose settings.xml names the database to open (empty: the default "ruvo.db").
void UseDatabase(const QString& path);
