/*
 * Builds the shared benchmark database once and gives the benchmarks small helpers for raw SQLite
 * writes, timing and settings. EnsureBenchDatabase calls fill only when the file is missing. fill
 * lets TRuvoDatabase make the schema, then opens a raw connection with BeginBulkWrite, inserts
 * each client and its visits through two prepared statements bound with BindText, and ends with
 * EndBulkWrite. Every raw step passes through CheckSqlite, which ends the process on the first
 * error.
 */
#include "bench/BenchSupport.h"

#include "app/UtilsUnit.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The pools include non-ASCII letters and an apostrophe, and these reach NormalizeForSearch and
// the stored columns.
const char* const kLastNames[] = {"Virtanen",  "Korhonen", "Mäkinen",  "Nieminen", "Mäkelä",   "Hämäläinen", "Laine",
                                  "Heikkinen", "Koskinen", "Järvinen", "Lehtonen", "Lehtinen", "Saarinen",   "Salminen",
                                  "Heinonen",  "Niemi",    "Heikkilä", "Kinnunen", "Salonen",  "Turunen",    "O'Brien"};
const char* const kFirstNames[] = {"Anna", "Maria", "Liisa", "Juha",  "Timo", "Matti", "Kari",
                                   "Aino", "Eero",  "Helmi", "Oskar", "Åsa",  "Väinö", "Sanna"};

void fill(const QString& path)
{
    std::printf("building %s (once)...\n", qPrintable(path));
    std::fflush(stdout);
    {
        // The schema is made inside its own block, so this object is destroyed before the raw bulk
        // connection opens the same file.
        TRuvoDatabase db;
        db.FileName = path;
        db.CreateDatabase();
    }
    sqlite3* db = BeginBulkWrite(path);
    sqlite3_stmt* client = nullptr;
    CheckSqlite(sqlite3_prepare_v2(db,
                                   "insert into Client (Deleted, LastName, FirstNames, NormalizedLastName, "
                                   "NormalizedFirstNames, NormalizedFullName, Phone, Address, DateOfBirth, Email) "
                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   -1, &client, nullptr),
                db);
    sqlite3_stmt* visit = nullptr;
    CheckSqlite(sqlite3_prepare_v2(db,
                                   "insert into Visit (Deleted, ClientID, Date, Reason, NormalizedReason, History, "
                                   "Treatment, Payment, PaymentVAT, Paid, Description, DisplayFields1) "
                                   "values (0, ?, ?, ?, ?, ?, ?, 5500, 2400, ?, 'Aikuinen, jatkokäynti', "
                                   "'vfDate,vfVisitReason,vfTreatment')",
                                   -1, &visit, nullptr),
                db);
    // std::mt19937 with a fixed seed gives the same sequence every time, so every build holds the
    // same names, dates and numbers.
    std::mt19937 random(20261212);
    const QString reasons[] = {QStringLiteral("Niskakipu"), QStringLiteral("Alaselän kipu"),
                               QStringLiteral("Päänsärky"), QStringLiteral("Olkapää jumissa"),
                               QStringLiteral("Polven turvotus")};
    const QString history = QStringLiteral("Oireet alkoivat noin kaksi viikkoa sitten raskaan nostamisen jälkeen. "
                                           "Särky säteilee ajoittain vasempaan jalkaan, yöuni häiriintyy.");
    const TDateTime start = EncodeDate(2015, 1, 1);
    for (int c = 1; c <= 100000; ++c) {
        // Every third client (c divisible by 3) gets a suffix of c % 97: client 300 gets "-9", and
        // the others keep the bare name.
        const QString last = QString::fromUtf8(kLastNames[random() % std::size(kLastNames)]) +
                             (c % 3 ? QString() : QStringLiteral("-%1").arg(c % 97));
        const QString first = QString::fromUtf8(kFirstNames[random() % std::size(kFirstNames)]) + QLatin1Char(' ') +
                              QString::fromUtf8(kFirstNames[random() % std::size(kFirstNames)]);
        // Every fiftieth client is marked deleted, which is 2,000 of the 100,000.
        sqlite3_bind_int(client, 1, c % 50 == 0 ? 1 : 0);
        BindText(client, 2, last);
        BindText(client, 3, first);
        BindText(client, 4, NormalizeForSearch(last));
        BindText(client, 5, NormalizeForSearch(first));
        BindText(client, 6, NormalizeForSearch(last + QLatin1String(", ") + first));
        // The random part is padded to three digits and the client number is appended: 7 for
        // client 12 gives "040 007 12".
        BindText(client, 7, QStringLiteral("040 %1 %2").arg(random() % 1000, 3, 10, QLatin1Char('0')).arg(c));
        // Client 1234 gets "Kotikatu 34, 33434 Tampere": the street number is c % 120 and the
        // postcode is 33100 + c % 900.
        BindText(client, 8, QStringLiteral("Kotikatu %1, %2 Tampere").arg(c % 120).arg(33100 + c % 900));
        BindText(client, 9, DateTimeToSQL(EncodeDate(1940, 1, 1) + double(random() % 29000)));
        BindText(client, 10, QStringLiteral("asiakas%1@example.fi").arg(c));
        CheckSqlite(sqlite3_step(client), db);
        sqlite3_reset(client);
        for (int v = 0; v < 10; ++v) {
            const QString reason = reasons[random() % std::size(reasons)];
            sqlite3_bind_int(visit, 1, c);
            BindText(visit, 2, DateTimeToSQL(start + double(random() % 4000) + 0.375));
            BindText(visit, 3, reason);
            BindText(visit, 4, NormalizeForSearch(reason));
            BindText(visit, 5, history);
            BindText(visit, 6, QStringLiteral("Pehmytkudoskäsittely, liikkuvuusharjoitteet."));
            // Paid is the seventh parameter: nine visits of each client get 5500, and the tenth
            // gets 0.
            sqlite3_bind_int(visit, 7, v < 9 ? 5500 : 0);
            CheckSqlite(sqlite3_step(visit), db);
            sqlite3_reset(visit);
        }
    }
    sqlite3_finalize(client);
    sqlite3_finalize(visit);
    EndBulkWrite(db);
}

} // namespace

// Only SQLITE_OK, SQLITE_DONE and SQLITE_ROW pass. Any other code prints the connection's message
// and exits with status 1.
void CheckSqlite(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* BeginBulkWrite(const QString& path)
{
    sqlite3* db = nullptr;
    CheckSqlite(sqlite3_open(path.toUtf8().constData(), &db), db);
    // With no journal and no syncing the writes are fast, but a crash midway leaves the file
    // unusable. The transaction begun here stays open until EndBulkWrite.
    CheckSqlite(sqlite3_exec(db, "pragma journal_mode=off; pragma synchronous=off; begin", nullptr, nullptr, nullptr),
                db);
    return db;
}

void EndBulkWrite(sqlite3* db)
{
    CheckSqlite(sqlite3_exec(db, "commit; analyze", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

void BindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. This is needed because utf8 is freed when the
    // function returns, before the statement is stepped.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString EnsureBenchDatabase()
{
    QString dir = qEnvironmentVariable("RUVO_BENCH_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp/ruvo-bench");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1String("/ruvo-100k.db");
    // Only existence is checked: a file already there is reused as it is.
    if (!QFileInfo::exists(path))
        fill(path);
    return path;
}

// runs must be at least 1, because the middle element is read. For 7 runs this returns the fourth
// fastest; for an even count it returns the upper of the two middle times.
double MedianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

BenchWindowEnvironment::BenchWindowEnvironment()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void UseDatabase(const QString& path)
{
    // The folder is emptied and recreated, so no settings from an earlier run are read.
    QDir(GetSettingsDir()).removeRecursively();
    QDir().mkpath(GetSettingsDir());
    TRuvoLocalSettings settings;
    settings.SetFileName(GetSettingsDir() + QLatin1String("settings.xml"));
    if (!path.isEmpty())
        settings.SetValue(QStringLiteral("Database"), path);
}
