#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The benchmark database: 100,000 clients with 1,000,000 visits, built once and kept in
// $RUVO_BENCH_DIR (default /tmp/ruvo-bench) for later runs.
QString EnsureBenchDatabase();

// Stops the benchmark with the engine's message when a statement of its own set-up fails.
void CheckSqlite(int rc, sqlite3* db);
// Opens a database for building benchmark data fast (no journal, no syncing) in one transaction; the end
// commits it and gathers the statistics the planner uses.
sqlite3* BeginBulkWrite(const QString& path);
void EndBulkWrite(sqlite3* db);
// Binds a text parameter as UTF-8.
void BindText(sqlite3_stmt* stmt, int index, const QString& text);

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
