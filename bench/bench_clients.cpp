// Client searches over 100,000 clients and 1,000,000 visits: TClients against the bare SQLite C API on
// the same statement, reading what the list needs of every row and the visit dates of one screen of rows;
// and reading every row of a 100,000-row result through the row readers.
#include "bench/BenchSupport.h"
#include "clients/ClientUnit.h"
#include "storage/DatabaseUnit.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

qint64 s_sink = 0;

constexpr int kScreenRows = 30;

// The search as the list page uses it: run it, read the names and marks of every row and the visit dates of
// the rows one screen shows.
int viaClients(TClients& clients)
{
    clients.Search(1, true);
    for (int i = 0; i < clients.Count(); ++i) {
        s_sink += clients.ID(i);
        s_sink += clients.LastName(i).size() + clients.FirstNames(i).size();
        s_sink += clients.Deleted(i);
    }
    for (int i = 0; i < std::min(kScreenRows, clients.Count()); ++i)
        s_sink += qint64(clients.FirstVisitDate(i) + clients.LastVisitDate(i));
    return clients.Count();
}

int viaSqlite(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        s_sink += sqlite3_column_int(stmt, 0);
        for (int c = 1; c <= 2; ++c)
            s_sink += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                        sqlite3_column_bytes(stmt, c))
                          .size();
        s_sink += sqlite3_column_int(stmt, 3);
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = EnsureBenchDatabase();
    TRuvoDatabase db;
    db.FileName = path;
    db.Maintain(); // the engine settings of a running program
    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3_exec(raw, "pragma cache_size = 10000", nullptr, nullptr, nullptr);

    struct Case
    {
        const char* label;
        const char* name;
    };
    const Case cases[] = {{"name \"Virtanen\"", "Virtanen"}, {"name \"ma\"", "ma"}, {"every client", ""}};
    std::printf("%-22s %8s %12s %12s %7s\n", "search", "rows", "TClients", "bare C API", "ratio");
    for (const Case& c : cases) {
        TClients clients(db);
        clients.SetName(QString::fromUtf8(c.name));
        const QByteArray sql = clients.SearchSQL(1, true).toUtf8();
        int rows = viaClients(clients); // warm the cache
        double ruvo = 0, bare = 0;
        for (int round = 0; round < 3; ++round) {
            ruvo += MedianMs(3, [&] { rows = viaClients(clients); }) / 3;
            bare += MedianMs(3, [&] { viaSqlite(raw, sql); }) / 3;
        }
        std::printf("%-22s %8d %9.1f ms %9.1f ms %7.2f\n", c.label, rows, ruvo, bare, ruvo / bare);
    }

    // Reading a kept 100,000-row result through the row readers alone, address and birth date read with the rows
    // as the guardian dialog asks.
    TClients all(db);
    all.SetIncludeDeleted(true);
    all.SetWithDetails(true);
    all.Search(0, true);
    const double readers = MedianMs(5, [&] {
        for (int i = 0; i < all.Count(); ++i)
            s_sink +=
                all.LastName(i).size() + all.FirstNames(i).size() + all.Address(i).size() + qint64(all.DateOfBirth(i));
    });
    std::printf("row readers over all %d rows (4 columns each): %.1f ms\n", all.Count(), readers);
    // Visit dates looked up one client at a time, as a list draws them, for a thousand rows.
    const double lookups = MedianMs(3, [&] {
        for (int i = 0; i < 1000; ++i)
            s_sink += qint64(all.Details(all.ID(i * 97)).lastVisitDate);
    });
    std::printf("visit dates and details of 1,000 clients looked up one by one: %.1f ms\n", lookups);
    sqlite3_close(raw);
    return s_sink == 42 ? 1 : 0;
}
