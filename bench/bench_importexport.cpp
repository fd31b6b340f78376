// The payment import and the exports over the 100,000-client register with 20,000 invoices (in a copy of the
// benchmark database, kept beside it): a 10,000-payment bank statement read, shown in the payment window and marked
// paid; 10,000 invoices exported at the grouped level; the whole client list exported.
#include "app/CsvUnit.h"
#include "app/ResourceStrings.h"
#include "app/RuvoApplication.h"
#include "app/UserDialogs.h"
#include "bench/BenchSupport.h"
#include "clients/ClientExportData.h"
#include "clients/ClientUnit.h"
#include "invoicing/InvoiceBatchUnit.h"
#include "invoicing/InvoiceExportData.h"
#include "invoicing/InvoiceExportUnit.h"
#include "invoicing/InvoiceRules.h"
#include "invoicing/InvoiceUnit.h"
#include "invoicing/PaymentImportUnit.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kInvoices = 20000; // the odd ones are sent and paid by the statement

// Invoice n bills client 5n - 4 for that client's first one to three visits.
void addInvoices(const QString& path)
{
    std::printf("adding %d invoices to %s (once)...\n", kInvoices, qPrintable(path));
    std::fflush(stdout);
    sqlite3* db = BeginBulkWrite(path);
    sqlite3_stmt* invoice = nullptr;
    // The insert copies the name, address, phone and e-mail from the Client row picked by the
    // ninth parameter.
    CheckSqlite(
        sqlite3_prepare_v2(db,
                           "insert into Invoice (Deleted, ClientID, CreateDate, ChangeDate, Name, Address, Phone, "
                           "Email, SendDate, DueDate, Status, ReferenceNumber, InvoiceNumber, OverdueFees) "
                           "select 0, ID, ?, ?, LastName || ', ' || FirstNames, Address, Phone, Email, ?, ?, ?, ?, "
                           "?, ? from Client where ID = ?",
                           -1, &invoice, nullptr),
        db);
    sqlite3_stmt* item = nullptr;
    CheckSqlite(
        sqlite3_prepare_v2(db, "insert into InvoiceItem (InvoiceID, VisitID) values (?, ?)", -1, &item, nullptr), db);
    // A fixed seed gives the same dates, statuses and visit counts every time the database is
    // built.
    std::mt19937 random(20250314);
    const TDateTime start = EncodeDate(2023, 1, 1);
    for (int n = 1; n <= kInvoices; ++n) {
        const int client = 5 * n - 4;
        // Creation falls on one of 700 days after start, at 0.4 of the day; a draw of 10 gives
        // start + 10.4.
        const TDateTime created = start + double(random() % 700) + 0.4;
        const int roll = int(random() % 10);
        // Odd n are always sent, so the statement pays each of them. Even n are split by a draw of
        // 0-9: 0-6 paid, 7-8 unsent, 9 annulled.
        const int status = n % 2 == 1 ? isSent : roll < 7 ? isPaid : roll < 9 ? isUnsent : isAnnulled;
        BindText(invoice, 1, DateTimeToSQL(created));
        BindText(invoice, 2, DateTimeToSQL(created));
        // Only unsent invoices get NullDate as their send date; all the others are sent 0.1 day
        // after creation.
        BindText(invoice, 3, DateTimeToSQL(status == isUnsent ? NullDate : created + 0.1));
        BindText(invoice, 4, DateTimeToSQL(DateOf(created) + 14));
        sqlite3_bind_int(invoice, 5, status);
        BindText(invoice, 6, MakeReferenceNumber(n));
        sqlite3_bind_int(invoice, 7, n);
        // Every seventh invoice (n = 7, 14, ...) carries 500 in overdue fees, which writeStatement
        // adds to the amount paid.
        sqlite3_bind_int(invoice, 8, n % 7 == 0 ? 500 : 0);
        sqlite3_bind_int(invoice, 9, client);
        CheckSqlite(sqlite3_step(invoice), db);
        sqlite3_reset(invoice);
        // Read right after the step, so the item rows point at the invoice just inserted.
        const qint64 invoiceID = sqlite3_last_insert_rowid(db);
        const int visits = 1 + int(random() % 3);
        for (int v = 1; v <= visits; ++v) {
            sqlite3_bind_int64(item, 1, invoiceID);
            // Visit IDs follow (client - 1) * 10 + v: client 6 (n = 2) gets visits 51 to 53 at
            // most.
            sqlite3_bind_int(item, 2, (client - 1) * 10 + v);
            CheckSqlite(sqlite3_step(item), db);
            sqlite3_reset(item);
        }
    }
    sqlite3_finalize(invoice);
    sqlite3_finalize(item);
    EndBulkWrite(db);
}

QString ensureDatabase()
{
    const QString source = EnsureBenchDatabase();
    // The invoices go into a separate file beside the source, so the plain benchmark database
    // stays as it is.
    const QString path = QFileInfo(source).dir().filePath(QStringLiteral("ruvo-100k-payments.db"));
    if (!QFileInfo::exists(path)) {
        // The file is built under a .new name and renamed only when complete, so a run stopped
        // midway leaves nothing at path; the next run removes the leftover and builds it again.
        const QString building = path + QLatin1String(".new");
        QFile::remove(building);
        QFile::copy(source, building);
        addInvoices(building);
        QFile::rename(building, path);
    }
    return path;
}

// The odd invoices back to sent and unpaid, as before the statement arrived.
void resetPayments(TRuvoDatabase& db)
{
    db.ExecSQL(QStringLiteral("begin"));
    // Odd IDs are exactly the invoices the statement pays, so running this between runs lets every
    // timed marking start from the same unpaid state.
    db.ExecSQL(QStringLiteral("update Invoice set Status = 1, PaidDate = '1899-12-30 00:00:00' where ID % 2 = 1"));
    // Clearing Paid also matters to writeStatement, whose totals subtract Visit.Paid; without it,
    // an earlier run's payments would shrink the amounts.
    db.ExecSQL(QStringLiteral("update Visit set Paid = 0, PaidDate = '1899-12-30 00:00:00' where ID in (select "
                              "VisitID from InvoiceItem where InvoiceID % 2 = 1)"));
    // Emptied so that entries written by earlier marking runs do not pile up.
    db.ExecSQL(QStringLiteral("delete from InvoiceChangeLog"));
    db.ExecSQL(QStringLiteral("commit"));
}

// An OP-style statement: a payment of every odd invoice's total, with an outgoing payment after every tenth.
void writeStatement(TRuvoDatabase& db, const QString& path)
{
    // One row per odd invoice, in ID order: the overdue fees plus the unpaid part of each visit,
    // read as integer cents.
    const TResultRows totals = db.QueryRows(
        QStringLiteral("select Invoice.InvoiceNumber, Invoice.OverdueFees + sum(Visit.Payment - Visit.Paid) from "
                       "Invoice join InvoiceItem on InvoiceItem.InvoiceID = Invoice.ID join Visit on Visit.ID = "
                       "InvoiceItem.VisitID where Invoice.ID % 2 = 1 group by Invoice.ID order by Invoice.ID"));
    QStringList lines = {QStringLiteral("Kirjauspäivä;Arvopäivä;Määrä EUROA;Laji;Selitys;Saaja/Maksaja;Saajan "
                                        "tilinumero ja pankin BIC;Viite;Viesti;Arkistointitunnus")};
    for (int i = 0; i < totals.RowCount(); ++i) {
        const int number = totals.Field(i, 0).AsInteger();
        const int cents = totals.Field(i, 1).AsInteger();
        // Booking days cycle through 01 to 28: i = 0 gives day 01, and i = 28 gives day 01 again.
        const QString day = QStringLiteral("%1.02.2025").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // The reference without spaces, padded with leading zeros to 20 characters, as the
        // statement column holds it.
        const QString reference =
            MakeReferenceNumber(number).remove(QLatin1Char(' ')).rightJustified(20, QLatin1Char('0'));
        // The amount is written as +euros,cents: 4550 cents becomes +45,50, with the decimal comma
        // of the locale set in main.
        lines.append(day + QLatin1Char(';') + day +
                     QStringLiteral(";+%1,%2;106;TILISIIRTO;ASIAKAS %3;FI21 1234 5600 0007 85 NDEAFIHH;%4;;A%3")
                         .arg(cents / 100)
                         .arg(cents % 100, 2, 10, QLatin1Char('0'))
                         .arg(number)
                         .arg(reference));
        // After rows i = 9, 19, ... an outgoing -19,90 line follows. The marking check in main
        // fails the run unless every row the reader returns comes back marked paid.
        if (i % 10 == 9)
            lines.append(day + QLatin1Char(';') + day +
                         QStringLiteral(";-19,90;162;PKORTTIMAKSU;KAUPPA;;;;B%1").arg(i));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    // The text is joined with CRLF, the last line included, and encoded as Windows-1252 before it
    // is written.
    file.write(EncodeText(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"), csWindows1252));
}

double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // nsecsElapsed keeps sub-millisecond precision: 2,500,000 ns gives 2.5 ms.
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, QList<double> times)
{
    std::sort(times.begin(), times.end());
    // times is a copy, so sorting it leaves the caller's list alone. Index size / 2 is the middle
    // of an odd count (index 2 of 5) and the upper middle of an even one.
    std::printf("%-72s median %9.1f ms  (%.1f - %.1f, %lld runs)\n", what, times.at(times.size() / 2), times.first(),
                times.last(), qlonglong(times.size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    BenchWindowEnvironment environment;
    const QString path = ensureDatabase();
    RuvoApplication app(argc, argv);
    // The practice's locale: the statement's amounts have a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    std::printf("%s (%.0f MB)\n", qPrintable(QFileInfo(path).fileName()),
                double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    constexpr int runs = 5;
    TRuvoDatabase db;
    db.FileName = path;
    db.Maintain(); // the engine settings and the start-up indexes of a running program
    TRuvoSettings settings(db);
    // The reset comes before the statement is written, since the statement's amounts are read from
    // the unpaid visits.
    resetPayments(db);
    QTemporaryDir files;
    const QString statement = files.filePath(QStringLiteral("statement.csv"));
    writeStatement(db, statement);
    std::printf("statement: %.0f kB\n", double(QFileInfo(statement).size()) / 1024.0);

    UserDialogs::Script script;
    // The script stays installed for the rest of main and is removed before it returns; each
    // window run below first queues one file name in it.
    UserDialogs::SetScript(&script);

    // --- payment import ---
    QList<double> reading;
    QList<TPaymentRow> rows;
    for (int run = 0; run < runs; ++run)
        reading.append(elapsedMs([&] { rows = ReadPaymentFile(statement, PaymentFileFormat(settings)); }));
    report(qPrintable(QStringLiteral("read and parse the statement (%1 payment rows)").arg(rows.size())), reading);

    QList<double> marking;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from unpaid invoices and marks a fresh copy of rows, because
        // MarkPaymentsAsPaid writes each row's Result.
        resetPayments(db);
        QList<TPaymentRow> work = rows;
        marking.append(elapsedMs([&] { MarkPaymentsAsPaid(db, work); }));
        // Any row not carrying the rsinvoicemarkedaspaid text ends the benchmark: the first such
        // row is printed and main returns 1.
        if (std::count_if(work.begin(), work.end(), [](const TPaymentRow& row) {
                return row.Result == RS(rsinvoicemarkedaspaid);
            }) != rows.size()) {
            for (const TPaymentRow& row : work)
                if (row.Result != RS(rsinvoicemarkedaspaid)) {
                    std::fprintf(stderr, "not marked: %s %s %s: %s\n", qPrintable(row.Date), qPrintable(row.Amount),
                                 qPrintable(row.Reference), qPrintable(row.Result));
                    break;
                }
            return 1;
        }
    }
    report("mark 10,000 invoices paid (core: look-up, load, check amount, save, log)", marking);

    // The payment window: the file into the grid, then the button that marks every row.
    TInvoiceBatchForm form;
    form.resize(760, 440);
    QList<double> loading;
    QList<double> windowMarking;
    for (int run = 0; run < runs; ++run) {
        resetPayments(db);
        script.fileNames.push_back(statement);
        // The timer fires once Execute is running the window's event loop. It clicks the two
        // buttons in turn, then rejects the form so that Execute returns.
        QTimer::singleShot(0, &form, [&] {
            loading.append(elapsedMs([&] {
                form.findChild<QPushButton*>(QStringLiteral("ButtonCSV"))->click();
                // processEvents lets the queued updates of the grid run inside the timed span.
                QCoreApplication::processEvents();
            }));
            windowMarking.append(elapsedMs([&] {
                form.findChild<QPushButton*>(QStringLiteral("ButtonMarkAsPaid"))->click();
                QCoreApplication::processEvents();
            }));
            form.reject();
        });
        form.Execute(db, settings);
    }
    report("payment window: \"Lataa tiedosto...\" until the grid holds 10,000 rows", loading);
    report("payment window: \"Merkitse maksetuiksi\" until every result is shown", windowMarking);

    // --- invoice export ---
    resetPayments(db);
    TInvoices invoices(db);
    // After resetPayments the sent invoices are the odd ones, so this search yields the invoices
    // the export timings cover.
    invoices.SetStatusFilter(sfSent);
    invoices.Search(ioCreateDate, false);
    QList<double> exportCore;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run)
        exportCore.append(elapsedMs([&] {
            // invoices.Result() comes from the one search above and is reused by every run, so
            // only the export, the encoding and the write are timed.
            const QString text = InvoiceExportText(db, invoices.Result(), elGroupedByVAT, true);
            const QByteArray encoded = EncodeText(text, csWindows1252);
            WriteFileAtomically(files.filePath(QStringLiteral("invoices.csv")), encoded);
            // bytes keeps the last run's size for the report line.
            bytes = encoded.size();
        }));
    report(qPrintable(QStringLiteral("export %1 invoices, grouped by VAT, Windows-1252 (core, %2 kB)")
                          .arg(invoices.Count())
                          .arg(bytes / 1024)),
           exportCore);

    TInvoiceExportDialog exportDialog;
    QList<double> exportWindow;
    for (int run = 0; run < runs; ++run) {
        script.fileNames.push_back(files.filePath(QStringLiteral("invoices-window.csv")));
        // Queued before Execute, so the OK click happens inside the dialog's own loop.
        QTimer::singleShot(0, &exportDialog, [&] {
            exportWindow.append(
                elapsedMs([&] { exportDialog.findChild<QPushButton*>(QStringLiteral("ButtonOk"))->click(); }));
        });
        exportDialog.Execute(db, invoices.Result());
    }
    report("invoice export window: OK until \"Vienti valmis\" (progress bar shown)", exportWindow);

    // --- client list export ---
    TClients clients(db);
    clients.Search(1, true);
    QList<double> clientExport;
    // Three runs here, against five for the other measurements.
    for (int run = 0; run < 3; ++run)
        clientExport.append(elapsedMs([&] {
            const QString text = ClientExportText(db, clients.Result(), {efEmail}, false);
            WriteFileAtomically(files.filePath(QStringLiteral("clients.csv")), EncodeText(text, csWindows1252));
        }));
    report(qPrintable(QStringLiteral("client list export, e-mail addresses of %1 clients (core)").arg(clients.Count())),
           clientExport);

    UserDialogs::SetScript(nullptr);
    // Reset again so the database is left unpaid for the next run.
    resetPayments(db);
    return 0;
}
