// The client pages over 100,000 clients: from the search click until the list is filled and painted, sorting
// it by last visit, and opening a client with 200 visits and 20 attachments; each against the bare SQLite C API
// running the simplest statements that give the same rows, in the same run.
#include "app/RuvoApplication.h"
#include "app/UserDialogs.h"
#include "bench/BenchSupport.h"
#include "clients/ClientUnit.h"
#include "mainwindow/ClientListPage.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The sum of everything read ends up deciding main's return value, so the reads that feed it are
// not unused.
qint64 s_sink = 0;

// Steps through every row of the statements, reading each column's bytes.
void bare(sqlite3* db, const QList<QByteArray>& statements)
{
    for (const QByteArray& sql : statements) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                s_sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
        sqlite3_finalize(stmt);
    }
}

// The client the opening is measured on, added to the benchmark database once.
void ensureBusyClient(const QString& path)
{
    TRuvoDatabase db;
    db.FileName = path;
    // When Query returns true, the client is taken to be there already and nothing is added, so a
    // kept database gains it only once.
    if (db.Query(QStringLiteral("select ID from Client where LastName = 'Mittari'")))
        return;
    // One transaction holds the client, 200 visits and 20 attachments, so they are committed
    // together rather than one by one.
    db.ExecSQL(QStringLiteral("BEGIN"));
    TClient client(db, -1);
    client.SetLastName(QStringLiteral("Mittari"));
    client.SetFirstNames(QStringLiteral("Monikäyntinen"));
    client.Save();
    // The visits are dated i * 7 after 2015-01-01, and each has a 400-character history.
    for (int i = 0; i < 200; ++i)
        db.ExecSQL(
            QStringLiteral("insert into Visit (Deleted, ClientID, Date, Reason, NormalizedReason, History) values "
                           "(0, %1, '%2', 'Selkä', 'selkä', '%3')")
                .arg(client.ID())
                .arg(DateTimeToSQL(EncodeDate(2015, 1, 1) + i * 7))
                .arg(QString(400, QLatin1Char('x'))));
    // 50 KiB of 'a' is stored as Base64 text, while the Size column records the 51,200 raw bytes.
    const QString data = BytesToBase64(QByteArray(50 * 1024, 'a'));
    for (int i = 0; i < 20; ++i)
        db.ExecSQL(QStringLiteral("insert into Attachment (ClientID, FileName, Description, Size, Data) values "
                                  "(%1, 'kuva%2.jpg', 'Kuva %2', 51200, '%3')")
                       .arg(client.ID())
                       .arg(i)
                       .arg(data));
    db.ExecSQL(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char** argv)
{
    // This is made first, because the application object must come after it.
    BenchWindowEnvironment environment;
    // The database and its busy client exist before UseDatabase names the file and before the main
    // form opens it.
    const QString path = EnsureBenchDatabase();
    ensureBusyClient(path);
    UseDatabase(path);
    RuvoApplication app(argc, argv);
    InitRuvoResources();
    UserDialogs::Script quiet;
    UserDialogs::SetScript(&quiet);
    TFormMain form;
    CreateForms(&form);
    form.show();
    // Lets the first show finish before anything is timed.
    QCoreApplication::processEvents();

    sqlite3* raw = nullptr;
    // A connection of its own for the bare statements, with a cache of 10,000 pages.
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3_exec(raw, "pragma cache_size = 10000", nullptr, nullptr, nullptr);
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditSearchName"));
    auto* searchButton = form.findChild<QPushButton*>(QStringLiteral("ButtonSearch"));
    auto* list = form.findChild<QTreeView*>(QStringLiteral("ListViewClients"));
    // The row count is read back from the form's found field after each search.
    auto found = [&] { return form.findChild<QLineEdit*>(QStringLiteral("EditClientsFound"))->text().toInt(); };
    struct Case
    {
        const char* label;
        const char* name;
        const char* simplest;
    };
    // An empty name searches every client.
    const Case cases[] = {{"every client", "", "select ID, LastName, FirstNames from Client"},
                          {"name \"Virtanen\"", "Virtanen",
                           "select ID, LastName, FirstNames from Client where NormalizedLastName like 'virtanen%'"}};
    std::printf("%-50s %8s %10s %10s %7s\n", "", "rows", "Ruvo", "bare", "ratio");
    for (const Case& c : cases) {
        int rows = 0;
        // Seven runs, so the fourth fastest is kept.
        const double ms = MedianMs(7, [&] {
            form.SetPage(mpClientSearch, true);
            name->setText(QString::fromUtf8(c.name));
            searchButton->click(); // searches, switches to the list and fills it
            list->repaint();       // and the first screen is drawn, with its visit dates
            rows = found();
        });
        const double simplest = MedianMs(7, [&] { bare(raw, {QByteArray(c.simplest)}); });
        std::printf("%-50s %8d %7.1f ms %7.1f ms %7.2f\n",
                    qPrintable(QStringLiteral("search click until the list is shown, %1").arg(QLatin1String(c.label))),
                    rows, ms, simplest, ms / simplest);
    }

    // Sorting every client by last visit: one click on the column header; the name order is put back between runs.
    form.SetPage(mpClientSearch, true);
    name->clear();
    searchButton->click();
    QHeaderView* header = list->header();
    std::vector<double> sorts;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Only the click and the repaint are timed. The click that restores the name order falls
        // outside the timer.
        emit header->sectionClicked(4);
        list->repaint();
        sorts.push_back(double(timer.nsecsElapsed()) / 1e6);
        emit header->sectionClicked(2);
    }
    std::sort(sorts.begin(), sorts.end());
    // The bare query gets each client's last visit with a correlated subquery, then sorts by it
    // and by full name.
    const double sortBare = MedianMs(5, [&] {
        bare(raw, {"select ID, LastName, FirstNames, (select max(Date) from Visit where ClientID = Client.ID and "
                   "Deleted = 0) as Last from Client where Deleted = 0 order by Last, NormalizedFullName"});
    });
    std::printf("%-50s %8d %7.1f ms %7.1f ms %7.2f\n", "sorting the list by last visit (a header click)", found(),
                sorts[2], sortBare, sorts[2] / sortBare);

    form.SetPage(mpClientSearch, true);
    name->setText(QStringLiteral("Mittari"));
    searchButton->click();
    auto* show = form.findChild<QPushButton*>(QStringLiteral("ButtonSelectClient"));
    // The click alone: loading the client, filling the page, its dependents and its attachments, and the switch to
    // the page; then the same until the page is drawn.
    std::vector<double> opens;
    std::vector<double> painted;
    for (int run = 0; run < 9; ++run) {
        // Returning to the list page and handling its events happen before the timer starts each
        // run.
        form.SetPage(mpClientList, true);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        show->click();
        // This is taken as soon as click returns, before the events it queued are handled.
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        // The pending events, including any paint requests, have now run too.
        painted.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(opens.begin(), opens.end());
    std::sort(painted.begin(), painted.end());
    // Index 4 of nine sorted times is the median.
    const double open = opens[4];
    const double openPainted = painted[4];
    TRuvoDatabase db;
    db.FileName = path;
    db.Query(QStringLiteral("select ID from Client where LastName = 'Mittari'"));
    // The client's ID as text, joined into the bare statements.
    const QByteArray id = db.Fields()[0].AsString().toUtf8();
    // The rows an opening shows: the client, its first and last visit dates, its undeleted visits,
    // the clients naming it as guardian, and its own attachments without a visit.
    const QList<QByteArray> own = {
        "select * from Client where ID = " + id,
        "select min(Date), max(Date) from Visit where ClientID = " + id + " and Deleted = 0",
        "select ID, Date, Reason, Deleted, Paid, Payment from Visit where ClientID = " + id +
            " and Deleted = 0 order by Date, Reason",
        "select ID, LastName, FirstNames from Client where GuardianID = " + id,
        "select ID, CreateDate, ChangeDate, FileName, Description, Size from Attachment where ClientID = " + id +
            " and VisitID is null order by CreateDate"};
    const double openBare = MedianMs(9, [&] { bare(raw, own); });
    std::printf("%-50s %8d %7.1f ms %7.1f ms %7.2f\n", "opening a client with 200 visits and 20 attachments", 1, open,
                openBare, open / openBare);
    std::printf("%-50s %8d %7.1f ms\n", "the same, until the page is drawn", 1, openPainted);
    sqlite3_close(raw);
    // Exits with 1 only if the sum happens to be 42, which ties s_sink to the result.
    return s_sink == 42 ? 1 : 0;
}
