// Query + Seek over a 100,000-row result against the bare SQLite C API on the same statement.
#include "bench/BenchSupport.h"
#include "storage/DatabaseUnit.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Both contenders run this one statement, so the timings differ only in how the rows are fetched
// and read.
const char* const kStatement = "select ID, LastName, FirstNames, Deleted, Address, DateOfBirth from Client";

// Every value read is added here, and main's exit code depends on the total, so no timed read is
// left without a use.
qint64 s_sink = 0;

void viaRuvo(TRuvoDatabase& db)
{
    db.Query(QString::fromLatin1(kStatement));
    const int rows = db.RecordCount();
    for (int i = 0; i < rows; ++i) {
        db.Seek(i);
        const TFields fields = db.Fields();
        s_sink += fields[0].AsInteger();
        for (int c = 1; c < 6; ++c)
            s_sink += fields[c].AsString().size();
    }
}

void viaSqlite(sqlite3* db, bool toQString)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kStatement, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        s_sink += sqlite3_column_int(stmt, 0);
        for (int c = 1; c < 6; ++c) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int bytes = sqlite3_column_bytes(stmt, c);
            // With toQString false only the byte count is added, so the gap between the two bare
            // timings is the cost of decoding UTF-8 into QString.
            s_sink += toQString ? QString::fromUtf8(text, bytes).size() : bytes;
        }
    }
    sqlite3_finalize(stmt);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = EnsureBenchDatabase();

    TRuvoDatabase db;
    db.FileName = path;
    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3* rawNoMutex = nullptr;
    // This second connection is opened with SQLITE_OPEN_NOMUTEX, so comparing it with raw shows
    // what the connection mutex costs.
    sqlite3_open_v2(path.toUtf8().constData(), &rawNoMutex, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);

    viaRuvo(db); // warm the page cache
    double ruvo = 0, bareText = 0, bareBytes = 0, noMutexText = 0;
    // Interleaved rounds, so that a busy moment of the machine hits every contender alike.
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // Each round adds its median of three divided by rounds, so each total is the mean of five
        // medians.
        ruvo += MedianMs(3, [&] { viaRuvo(db); }) / rounds;
        bareText += MedianMs(3, [&] { viaSqlite(raw, true); }) / rounds;
        bareBytes += MedianMs(3, [&] { viaSqlite(raw, false); }) / rounds;
        noMutexText += MedianMs(3, [&] { viaSqlite(rawNoMutex, true); }) / rounds;
    }
    sqlite3_close(raw);
    sqlite3_close(rawNoMutex);

    std::printf("rows: %d\n", db.RecordCount());
    std::printf("TRuvoDatabase Query + Seek + read:      %8.1f ms\n", ruvo);
    // A ratio above 1 means TRuvoDatabase took longer than the bare API for the same rows.
    std::printf("bare C API, columns read as QString:    %8.1f ms   ratio %.2f\n", bareText, ruvo / bareText);
    std::printf("bare C API, columns read as bytes only: %8.1f ms   ratio %.2f\n", bareBytes, ruvo / bareBytes);
    std::printf("bare C API without mutex, as QString:   %8.1f ms   ratio %.2f\n", noMutexText, ruvo / noMutexText);
    return s_sink == 42 ? 1 : 0;
}
