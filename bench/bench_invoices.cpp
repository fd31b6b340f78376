// The invoice search over 50,000 invoices of the 100,000-client register, opening an invoice with its totals, and
// making a new invoice for a client. The invoices are added to a copy of the benchmark database, kept beside it.
#include "bench/BenchSupport.h"
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace {

// Every second client, 1, 3, ..., 99999, gets one invoice.
constexpr int kInvoices = 50000;

// The sum of everything read; main's exit code depends on it, so no timed read is left without a
// use.
qint64 s_sink = 0;

// Every second client has one invoice of its first one to three visits, created over ten years; most are paid.
void addInvoices(const QString& path)
{
    std::printf("adding %d invoices to %s (once)...\n", kInvoices, qPrintable(path));
    std::fflush(stdout);
    sqlite3* db = BeginBulkWrite(path);
    sqlite3_stmt* invoice = nullptr;
    CheckSqlite(
        sqlite3_prepare_v2(db,
                           "insert into Invoice (Deleted, ClientID, CreateDate, ChangeDate, Name, Address, Phone, "
                           "Email, SendDate, DueDate, FirstReminderDate, SecondReminderDate, CollectionDate, "
                           "PaidDate, Status, ReferenceNumber, InvoiceNumber, OverdueFees) select ?, ID, ?, ?, "
                           "LastName || ', ' || FirstNames, Address, Phone, Email, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0 "
                           "from Client where ID = ?",
                           -1, &invoice, nullptr),
        db);
    sqlite3_stmt* item = nullptr;
    CheckSqlite(
        sqlite3_prepare_v2(db, "insert into InvoiceItem (InvoiceID, VisitID) values (?, ?)", -1, &item, nullptr), db);
    sqlite3_stmt* paid = nullptr;
    CheckSqlite(
        sqlite3_prepare_v2(db, "update Visit set Paid = Payment, PaidDate = ? where ID = ?", -1, &paid, nullptr), db);
    std::mt19937 random(20261214);
    const TDateTime start = EncodeDate(2016, 1, 1);
    for (int n = 1; n <= kInvoices; ++n) {
        // Only odd clients are billed: n = 1 bills client 1 and n = 50000 bills client 99999. Even
        // clients stay uninvoiced for the new-invoice measurement in main.
        const int client = 2 * n - 1;
        // Creation spans 3800 days from start, at 0.4 of a day.
        const TDateTime created = start + double(random() % 3800) + 0.4;
        const int roll = int(random() % 100);
        // A draw of 0-99 splits the statuses: 70 paid, 10 sent, 5 unsent, 4 first reminder, 3
        // second reminder, 2 in collection and 6 annulled.
        const int status = roll < 70   ? isPaid
                           : roll < 80 ? isSent
                           : roll < 85 ? isUnsent
                           : roll < 89 ? isFirstReminder
                           : roll < 92 ? isSecondReminder
                           : roll < 94 ? isInCollection
                                       : isAnnulled;
        // Gives NullDate unless set, otherwise the creation time plus days; a paid invoice created
        // at start + 5.4 gets a PaidDate of start + 15.4.
        auto stamp = [&](bool set, double days) { return DateTimeToSQL(set ? created + days : NullDate); };
        // Every draw comes from the one generator, so reordering the draws would change all of the
        // generated data.
        sqlite3_bind_int(invoice, 1, random() % 20 == 0 ? 1 : 0);
        BindText(invoice, 2, DateTimeToSQL(created));
        BindText(invoice, 3, DateTimeToSQL(created + 1));
        BindText(invoice, 4, stamp(status != isUnsent, 0.1));
        BindText(invoice, 5, DateTimeToSQL(DateOf(created) + 14));
        // Every status from isFirstReminder through isInCollection gets a first reminder date,
        // which relies on those values being ordered by escalation.
        BindText(invoice, 6, stamp(status >= isFirstReminder && status <= isInCollection, 20));
        BindText(invoice, 7, stamp(status == isSecondReminder || status == isInCollection, 35));
        BindText(invoice, 8, stamp(status == isInCollection, 50));
        BindText(invoice, 9, stamp(status == isPaid, 10));
        sqlite3_bind_int(invoice, 10, status);
        BindText(invoice, 11, MakeReferenceNumber(n));
        sqlite3_bind_int(invoice, 12, n);
        sqlite3_bind_int(invoice, 13, client);
        CheckSqlite(sqlite3_step(invoice), db);
        sqlite3_reset(invoice);
        const qint64 invoiceID = sqlite3_last_insert_rowid(db);
        const int visits = 1 + int(random() % 3);
        for (int v = 1; v <= visits; ++v) {
            // The same numbering as the clients' visits, (client - 1) * 10 + v: client 3 has
            // visits 21 to 23 at most.
            const int visitID = (client - 1) * 10 + v;
            sqlite3_bind_int64(item, 1, invoiceID);
            sqlite3_bind_int(item, 2, visitID);
            CheckSqlite(sqlite3_step(item), db);
            sqlite3_reset(item);
            // The visits of paid invoices get Paid = Payment, so their unpaid amount is zero.
            if (status == isPaid) {
                BindText(paid, 1, DateTimeToSQL(created + 10));
                sqlite3_bind_int(paid, 2, visitID);
                CheckSqlite(sqlite3_step(paid), db);
                sqlite3_reset(paid);
            }
        }
    }
    sqlite3_finalize(invoice);
    sqlite3_finalize(item);
    sqlite3_finalize(paid);
    EndBulkWrite(db);
}

QString ensureDatabase()
{
    const QString source = EnsureBenchDatabase();
    const QString path = QFileInfo(source).dir().filePath(QStringLiteral("ruvo-100k-invoices.db"));
    if (!QFileInfo::exists(path)) {
        const QString building = path + QLatin1String(".new");
        QFile::remove(building);
        QFile::copy(source, building);
        addInvoices(building);
        QFile::rename(building, path);
    }
    return path;
}

void search(TInvoices& invoices, int order, bool ascending)
{
    invoices.Search(order, ascending);
    // What the list shows of every row.
    for (int i = 0; i < invoices.Count(); ++i) {
        // Each accessor is read once per row, so the timing covers turning the results into
        // displayed values as well as the query.
        s_sink += invoices.ID(i) + invoices.LastName(i).size() + invoices.FirstNames(i).size();
        s_sink += qint64(invoices.CreateDate(i)) + invoices.StatusText(i).size() + invoices.ReferenceNumber(i).size();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = ensureDatabase();
    std::printf("%s (%.0f MB)\n", qPrintable(QFileInfo(path).fileName()),
                double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    TRuvoDatabase db;
    db.FileName = path;
    db.Maintain(); // the engine settings and the start-up indexes of a running program
    // Invoices left by an earlier run's last measurement.
    db.ExecSQL(QStringLiteral("delete from InvoiceItem where InvoiceID > 50000"));
    db.ExecSQL(QStringLiteral("delete from Invoice where ID > 50000"));
    // The change log is emptied too, so entries from earlier runs do not pile up.
    db.ExecSQL(QStringLiteral("delete from InvoiceChangeLog"));

    TInvoices invoices(db);
    // One measured search: the terms it sets after ClearTerms, then the order and direction passed
    // to Search.
    struct Case
    {
        const char* what;
        std::function<void(TInvoices&)> terms;
        int order;
        bool ascending;
    };
    const Case cases[] = {
        {"open invoices, newest first (the search page's start)", [](TInvoices& t) { t.SetStatusFilter(sfOpen); },
         ioCreateDate, false},
        {"every invoice, newest first", [](TInvoices& t) { t.SetStatusFilter(sfAll); }, ioCreateDate, false},
        {"every invoice by name", [](TInvoices& t) { t.SetStatusFilter(sfAll); }, ioName, true},
        {"every invoice by status", [](TInvoices& t) { t.SetStatusFilter(sfAll); }, ioStatus, true},
        {"every invoice by reference number", [](TInvoices& t) { t.SetStatusFilter(sfAll); }, ioReferenceNumber, true},
        {"every invoice, deleted too, by deleted flag",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             t.SetShowDeleted(true);
         },
         ioDeleted, true},
        {"overdue sent invoices", [](TInvoices& t) { t.SetStatusFilter(sfOverdueSent); }, ioCreateDate, false},
        {"name \"virtanen\", every status",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             t.SetName(QStringLiteral("virtanen"));
         },
         ioCreateDate, false},
        {"name \"heikkinen, anna\", every status",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             t.SetName(QStringLiteral("heikkinen, anna"));
         },
         ioCreateDate, false},
        {"one client's invoices",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             t.SetClientID(4001);
         },
         ioCreateDate, false},
        {"reference number typed with spaces",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             // The reference is given as MakeReferenceNumber formats it, spaces included, unlike
             // the payment-file lookups further down, which strip them.
             t.SetReferenceNumber(MakeReferenceNumber(31415));
         },
         ioNone, true},
        {"visits in one month, every status",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             t.SetVisitDateBegin(EncodeDate(2020, 3, 1));
             t.SetVisitDateEnd(EncodeDate(2020, 3, 31));
         },
         ioCreateDate, false},
        {"visit reason \"niska\", open",
         [](TInvoices& t) {
             t.SetStatusFilter(sfOpen);
             t.SetVisitReason(QStringLiteral("niska"));
         },
         ioCreateDate, false},
        {"sent in one month, every status",
         [](TInvoices& t) {
             t.SetStatusFilter(sfAll);
             t.SetSendDateBegin(EncodeDate(2021, 6, 1));
             t.SetSendDateEnd(EncodeDate(2021, 6, 30));
         },
         ioSendDate, true},
    };
    for (const Case& c : cases) {
        // ClearTerms runs first so that no term of the previous case, such as the show-deleted
        // flag, carries over.
        invoices.ClearTerms();
        c.terms(invoices);
        // The row count is taken from this warm-up search; the timed searches that follow return
        // the same rows.
        search(invoices, c.order, c.ascending); // warm the cache
        const int rows = invoices.Count();
        const double ms = MedianMs(9, [&] { search(invoices, c.order, c.ascending); });
        std::printf("search, %s: %d rows, %.1f ms\n", c.what, rows, ms);
    }

    // The same statement through the bare C API, reading the same columns, for what TInvoices adds.
    {
        invoices.ClearTerms();
        invoices.SetStatusFilter(sfAll);
        // The statement TInvoices runs for every invoice, newest first, taken as text so that the
        // bare API prepares exactly the same SQL.
        const QByteArray sql = invoices.SearchSQL(ioCreateDate, false).toUtf8();
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        // A positive cache_size counts pages; the bare connection gets this cache for the
        // comparison.
        sqlite3_exec(raw, "pragma cache_size = 10000", nullptr, nullptr, nullptr);
        auto bare = [&] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &stmt, nullptr);
            // The pointer and the byte count are taken for the same column, text first, then
            // decoded from UTF-8 into a QString.
            auto text = [&](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                         sqlite3_column_bytes(stmt, c));
            };
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // Columns 0, 1, 2, 4, 10 and 9 stand in for the six values search() reads (ID,
                // last name, first names, creation date, status, reference number), assuming
                // SearchSQL's column order.
                s_sink += sqlite3_column_int(stmt, 0) + text(1).size() + text(2).size();
                s_sink += qint64(SQLToDateTime(text(4))) + InvoiceStatusText(sqlite3_column_int(stmt, 10)).size() +
                          text(9).size();
            }
            sqlite3_finalize(stmt);
        };
        // One untimed run warms the cache before the median of nine is taken.
        bare();
        const double bareMs = MedianMs(9, bare);
        const double ms = MedianMs(9, [&] { search(invoices, ioCreateDate, false); });
        // A ratio above 1 is the time TInvoices adds over the bare loop.
        std::printf("every invoice, newest first: TInvoices %.1f ms, bare C API %.1f ms (ratio %.2f)\n", ms, bareMs,
                    ms / bareMs);
        sqlite3_close(raw);
    }

    // A payment file of 200 rows: one reference search each, as marking invoices paid runs them.
    {
        TInvoices lookup(db);
        // With a fixed seed, every run uses the same 200 invoice numbers, drawn from 1 to
        // kInvoices.
        std::mt19937 random(7);
        QStringList references;
        for (int i = 0; i < 200; ++i)
            references << MakeReferenceNumber(1 + int(random() % kInvoices)).remove(QLatin1Char(' '));
        const double ms = MedianMs(3, [&] {
            for (const QString& reference : references) {
                // The terms are cleared for each reference, so only that one reference limits the
                // search.
                lookup.ClearTerms();
                lookup.SetReferenceNumber(reference);
                lookup.Search(ioNone, true);
                s_sink += lookup.Count();
            }
        });
        std::printf("200 reference searches of a payment file: %.1f ms (%.2f ms each)\n", ms, ms / 200);
    }

    // Opening an invoice from the list: load it, group its visits, three totals.
    invoices.ClearTerms();
    invoices.SetStatusFilter(sfAll);
    invoices.Search(ioCreateDate, false);
    int row = 0;
    // There are 201 opens, each of a different invoice: row steps by 997 modulo the count, giving
    // 0, 997, 1994, ...
    const double openMs = MedianMs(201, [&] {
        const std::unique_ptr<TInvoice> invoice = invoices.Invoice(row);
        row = (row + 997) % invoices.Count();
        // Reading the items and the three totals makes their computation part of each timing.
        s_sink += invoice->Items().size() + invoice->TotalPayment(apGross) + invoice->TotalPayment(apNet) +
                  invoice->TotalPayment(apVAT);
    });
    std::printf("open an invoice with its items and totals: %.2f ms\n", openMs);

    // A new invoice for a client of its uninvoiced visits: the visits query, the rows and the first save.
    TRuvoSettings settings(db);
    // Even clients were never billed by addInvoices, so each has uninvoiced visits; the 21 runs
    // use clients 2, 4, ..., 42.
    int client = 2;
    const double makeMs = MedianMs(21, [&] {
        const TClient billed(db, client);
        client += 2;
        // A null result adds 0. A saved invoice gets an ID above 50000, which the deletes at the
        // start of main remove on the next run.
        const std::unique_ptr<TInvoice> invoice = MakeInvoiceForClient(invoices, settings, billed);
        s_sink += invoice ? invoice->ID() : 0;
    });
    std::printf("make an invoice for a client (9 visits, written to disk): %.1f ms\n", makeMs);
    return s_sink == 42 ? 1 : 0;
}
