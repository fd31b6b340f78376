// A client's visit list: 2,000 visits of one client listed through TVisits and each loaded as a TVisit, among
// 200,000 visits of 20,000 other clients. Every second visit of the client carries a body drawing.
// Run with --index to measure the same on a copy that also has the two indexes the program's start-up adds for the
// client pages, on Visit(ClientID, Deleted, Date) and Client(GuardianID).
#include "bench/BenchSupport.h"
#include "storage/DatabaseUnit.h"
#include "visits/VisitUnit.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace {

// The measured client (id 1) gets 2,000 visits. The first 2000 * 3 / 4 = 1,500 are paid and
// invoiced in runs of four, which gives 375 invoices with nothing left over; the last 500 stay
// unpaid and uninvoiced.
constexpr int kClientVisits = 2000;
constexpr int kOtherClients = 20000;
// The noise is 20,000 other clients with 10 visits each, so 200,000 visits in all. For each of
// them, visits 0 to 4 are paid and share one invoice.
constexpr int kVisitsPerOtherClient = 10;
// Three dependents have the measured client as GuardianID and 50 unpaid, uninvoiced visits each,
// so the query for uninvoiced visits with dependents has rows of both kinds to find.
constexpr int kDependents = 3;
constexpr int kVisitsPerDependent = 50;

// Every timed read adds into this value, and main's exit code depends on it, so the reads have an
// effect outside the loops.
qint64 s_sink = 0;

// A 400 x 325 body diagram with a few strokes, as the editor stores it.
QString drawing(std::mt19937& random)
{
    // Four outlines sit 95 pixels apart from x = 20, at x = 20, 115, 210 and 305, with the random
    // strokes drawn over them.
    QImage image(400, 325, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    for (int view = 0; view < 4; ++view) {
        const int x = 20 + view * 95;
        painter.drawEllipse(x + 25, 10, 30, 36);
        painter.drawRect(x + 15, 50, 50, 120);
        painter.drawLine(x + 25, 170, x + 20, 310);
        painter.drawLine(x + 55, 170, x + 60, 310);
    }
    painter.setPen(QPen(Qt::black, 2));
    // There are six random walks of 20 steps each. Each step moves random() % 11 - 5, so -5 to +5
    // pixels on each axis, from a random start inside the 400 x 325 image.
    for (int stroke = 0; stroke < 6; ++stroke) {
        QPoint p(int(random() % 400), int(random() % 325));
        for (int step = 0; step < 20; ++step) {
            const QPoint q = p + QPoint(int(random() % 11) - 5, int(random() % 11) - 5);
            painter.drawLine(p, q);
            p = q;
        }
    }
    painter.end();
    return ImageToBase64(image);
}

// The file is built through the program's own CreateDatabase. Then one raw bulk-write connection
// inserts every row through four prepared statements, each reset after every step so it can be
// reused.
void fill(const QString& path)
{
    std::printf("building %s (once)...\n", qPrintable(path));
    std::fflush(stdout);
    {
        TRuvoDatabase db;
        db.FileName = path;
        db.CreateDatabase();
    }
    sqlite3* db = BeginBulkWrite(path);
    sqlite3_stmt* client = nullptr;
    CheckSqlite(sqlite3_prepare_v2(db,
                                   "insert into Client (Deleted, LastName, FirstNames, NormalizedFullName, GuardianID) "
                                   "values (0, ?, ?, ?, ?)",
                                   -1, &client, nullptr),
                db);
    sqlite3_stmt* visit = nullptr;
    // Fifteen columns are bound per visit. PainAssessment, Payment 5500, PaymentVAT 2400,
    // Description and the three display field lists are constants in the statement text.
    CheckSqlite(
        sqlite3_prepare_v2(db,
                           "insert into Visit (Deleted, ClientID, Date, CreateDate, ChangeDate, Reason, "
                           "NormalizedReason, PainAssessment, History, Examination, Treatment, Summary, Payment, "
                           "PaymentVAT, Paid, PaidDate, BodyImage, BodyImageFormat, Description, DisplayFields1, "
                           "DisplayFields2, DisplayFields3) values (?, ?, ?, ?, ?, ?, ?, '6/10', ?, ?, ?, ?, 5500, "
                           "2400, ?, ?, ?, ?, 'Aikuinen, jatkokäynti', "
                           "'vfDate,vfPainAssessment,vfVisitReason,vfInterview,vfExamination,vfTreatment,"
                           "vfChanges,vfPayment,vfImage', 'vfInfo', 'vfSummary')",
                           -1, &visit, nullptr),
        db);
    sqlite3_stmt* invoice = nullptr;
    CheckSqlite(sqlite3_prepare_v2(db, "insert into Invoice (Deleted, ClientID, Status) values (0, ?, ?)", -1, &invoice,
                                   nullptr),
                db);
    sqlite3_stmt* item = nullptr;
    CheckSqlite(
        sqlite3_prepare_v2(db, "insert into InvoiceItem (InvoiceID, VisitID) values (?, ?)", -1, &item, nullptr), db);

    // A fixed seed makes every build produce the same rows, drawings and deleted marks.
    std::mt19937 random(20261213);
    const QString reasons[] = {QStringLiteral("Niskakipu"), QStringLiteral("Alaselän kipu"),
                               QStringLiteral("Päänsärky"), QStringLiteral("Olkapää jumissa"),
                               QStringLiteral("Polven turvotus")};
    const QString history = QStringLiteral("Oireet alkoivat noin kaksi viikkoa sitten raskaan nostamisen jälkeen. "
                                           "Särky säteilee ajoittain vasempaan jalkaan, yöuni häiriintyy.");
    const QString examination = QStringLiteral("Lannerangan liikkuvuus rajoittunut, eteentaivutus kivulias. "
                                               "Lihaskireyttä molemmin puolin, oikealla enemmän.");
    const QString treatment = QStringLiteral("Pehmytkudoskäsittely, mobilisaatio, kotiharjoitteet ohjattu.");
    const QString summary = QStringLiteral("Tilanne kohentunut edellisestä, jatketaan harjoitteita.");
    const TDateTime start = EncodeDate(2016, 1, 1);
    QStringList drawings;
    // Only 20 drawings are rendered. Visits pick among them at random, so building the file does
    // not paint 1,000 images.
    for (int i = 0; i < 20; ++i)
        drawings << drawing(random);

    auto addClient = [&](const QString& last, const QString& first, qint64 guardian) {
        BindText(client, 1, last);
        BindText(client, 2, first);
        BindText(client, 3, NormalizeForSearch(last + QLatin1String(", ") + first));
        // A guardian of 0 or less is stored as NULL, which keeps such clients out of the partial
        // ClientGuardianID index made for --index.
        if (guardian > 0)
            sqlite3_bind_int64(client, 4, guardian);
        else
            sqlite3_bind_null(client, 4);
        CheckSqlite(sqlite3_step(client), db);
        sqlite3_reset(client);
        // Each step inserts one row on this connection, so the last insert rowid is that client's
        // id; the first client added gets id 1.
        return sqlite3_last_insert_rowid(db);
    };
    // Returns the visit id; paid visits are paid in full.
    auto addVisit = [&](qint64 clientID, TDateTime date, bool paid, bool withDrawing) {
        const QString reason = reasons[random() % std::size(reasons)];
        // About one visit in a hundred is marked deleted.
        sqlite3_bind_int(visit, 1, random() % 100 == 0 ? 1 : 0);
        sqlite3_bind_int64(visit, 2, clientID);
        BindText(visit, 3, DateTimeToSQL(date));
        BindText(visit, 4, DateTimeToSQL(date));
        // ChangeDate is 0.1 after the visit date. CreateDate equals the visit date.
        BindText(visit, 5, DateTimeToSQL(date + 0.1));
        BindText(visit, 6, reason);
        BindText(visit, 7, NormalizeForSearch(reason));
        BindText(visit, 8, history);
        BindText(visit, 9, examination);
        BindText(visit, 10, treatment);
        BindText(visit, 11, summary);
        sqlite3_bind_int(visit, 12, paid ? 5500 : 0);
        // Unpaid visits store NullDate as PaidDate, and paid ones store the date plus 14.
        BindText(visit, 13, DateTimeToSQL(paid ? date + 14 : NullDate));
        // Visits without a drawing get empty text for both BodyImage and BodyImageFormat.
        BindText(visit, 14, withDrawing ? drawings[random() % drawings.size()] : QString());
        BindText(visit, 15, withDrawing ? QStringLiteral("png") : QString());
        CheckSqlite(sqlite3_step(visit), db);
        sqlite3_reset(visit);
        return sqlite3_last_insert_rowid(db);
    };
    // One invoice for each run of visits; status 5 (paid) for paid visits, else 1 (sent).
    auto addInvoice = [&](qint64 clientID, const QList<qint64>& visits, int status) {
        // The invoice row is inserted first so that its rowid can key one InvoiceItem row per
        // visit id.
        sqlite3_bind_int64(invoice, 1, clientID);
        sqlite3_bind_int(invoice, 2, status);
        CheckSqlite(sqlite3_step(invoice), db);
        sqlite3_reset(invoice);
        const qint64 invoiceID = sqlite3_last_insert_rowid(db);
        for (const qint64 v : visits) {
            sqlite3_bind_int64(item, 1, invoiceID);
            sqlite3_bind_int64(item, 2, v);
            CheckSqlite(sqlite3_step(item), db);
            sqlite3_reset(item);
        }
    };

    // The measured client first, so that its id is 1; three of four of its visits are invoiced and paid.
    const qint64 measured = addClient(QStringLiteral("Virtanen"), QStringLiteral("Anna"), 0);
    QList<qint64> run;
    for (int v = 0; v < kClientVisits; ++v) {
        // invoiced is true for v below 1,500. After that, visit ids still go into run but never
        // reach an invoice.
        const bool invoiced = v < kClientVisits * 3 / 4;
        // Even-numbered visits carry a drawing, 1,000 of the 2,000. Visit v falls at start + v *
        // 1.8 + 0.375, so visit 0 at start + 0.375 and visit 1999 at start + 3598.575.
        run << addVisit(measured, start + v * 1.8 + 0.375, invoiced, v % 2 == 0);
        if (invoiced && run.size() == 4) {
            addInvoice(measured, run, 5);
            run.clear();
        }
    }
    for (int d = 0; d < kDependents; ++d) {
        const qint64 dependent = addClient(QStringLiteral("Virtanen"), QStringLiteral("Lapsi %1").arg(d), measured);
        for (int v = 0; v < kVisitsPerDependent; ++v)
            addVisit(dependent, start + double(random() % 3650) + 0.5, false, false);
    }
    for (int c = 0; c < kOtherClients; ++c) {
        const qint64 other = addClient(QStringLiteral("Asiakas%1").arg(c), QStringLiteral("Muu"), 0);
        QList<qint64> visits;
        for (int v = 0; v < kVisitsPerOtherClient; ++v)
            visits << addVisit(other, start + double(random() % 3650) + 0.5, v < 5, false);
        // The first five visits are the paid ones (v < 5) and share one invoice, so the last five
        // stay unpaid and uninvoiced.
        addInvoice(other, visits.mid(0, 5), 5);
    }
    sqlite3_finalize(client);
    sqlite3_finalize(visit);
    sqlite3_finalize(invoice);
    sqlite3_finalize(item);
    EndBulkWrite(db);
}

// The directory comes from RUVO_BENCH_DIR, or /tmp/ruvo-bench if that is unset. Each file is built
// only if it is missing, so later runs reuse them.
QString ensureDatabase(bool indexed)
{
    QString dir = qEnvironmentVariable("RUVO_BENCH_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp/ruvo-bench");
    QDir().mkpath(dir);
    const QString plain = dir + QLatin1String("/ruvo-visits-2000.db");
    if (!QFileInfo::exists(plain))
        fill(plain);
    if (!indexed)
        return plain;
    const QString copy = dir + QLatin1String("/ruvo-visits-2000-indexes.db");
    if (!QFileInfo::exists(copy)) {
        // The indexes go into a copy only, so the plain file keeps measuring without them.
        QFile::copy(plain, copy);
        TRuvoDatabase db;
        db.FileName = copy;
        db.ExecSQL(QStringLiteral("create index if not exists VisitClientIDDeletedDate on Visit(ClientID, Deleted, "
                                  "Date)"));
        db.ExecSQL(QStringLiteral("create index if not exists ClientGuardianID on Client(GuardianID) where GuardianID "
                                  "is not null"));
        // analyze gathers the statistics the query planner uses when choosing between the new
        // indexes.
        db.ExecSQL(QStringLiteral("analyze"));
    }
    return copy;
}

// The client page's list: the statement, then the shown columns of every row.
int list(TVisits& visits, int clientID)
{
    // The arguments are the ones the client page's list uses. The loop reads ID, Paid, Payment,
    // Deleted, Date and Reason, the six columns the printout counts.
    visits.Select(0, false, clientID, false, false, false);
    for (int i = 0; i < visits.Count(); ++i) {
        s_sink += visits.ID(i) + visits.Paid(i) + visits.Payment(i) + visits.Deleted(i);
        s_sink += qint64(visits.Date(i)) + visits.Reason(i).size();
    }
    return visits.Count();
}

// The same SQL runs through the raw C API. Columns 0, 3, 4 and 5 are read as integers, column 1 as
// a date and column 2 as text, mirroring what list reads through TVisits.
int listBare(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    int rows = 0;
    auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        s_sink += sqlite3_column_int(stmt, 0) + sqlite3_column_int(stmt, 4) + sqlite3_column_int(stmt, 5) +
                  sqlite3_column_int(stmt, 3);
        s_sink += qint64(SQLToDateTime(text(1))) + text(2).size();
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Every listed visit loaded as a TVisit and released again, as opening each one in turn would.
void loadEach(TVisits& visits)
{
    // Get creates one TVisit per row; the unique_ptr frees each one before the next is loaded.
    for (int i = 0; i < visits.Count(); ++i) {
        const std::unique_ptr<TVisit> visit = visits.Get(i);
        s_sink += visit->History().size() + visit->BodyImage().size() + visit->Paid();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool indexed = app.arguments().contains(QLatin1String("--index"));
    const QString path = ensureDatabase(indexed);
    std::printf("%s (%.0f MB)\n", qPrintable(QFileInfo(path).fileName()),
                double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    TRuvoDatabase db;
    db.FileName = path;
    // A second raw connection is opened for the bare comparison, with its own page cache of 10,000
    // pages.
    db.Maintain(); // the engine settings of a running program
    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3_exec(raw, "pragma cache_size = 10000", nullptr, nullptr, nullptr);

    const int clientID = 1;
    TVisits visits(db);
    // An untimed pass of list and loadEach is made first, so the timed runs read pages that are
    // already cached.
    int rows = list(visits, clientID); // warm the cache
    loadEach(visits);
    // The bare loop gets the very statement text TVisits selects with, so the ratio shows only the
    // cost of going through TVisits.
    const QByteArray sql = TVisits::SelectSQL(0, false, clientID, false, false, false).toUtf8();
    const double listMs = MedianMs(15, [&] { rows = list(visits, clientID); });
    const double bareMs = MedianMs(15, [&] { listBare(raw, sql); });
    std::printf("list the client's visits (%d rows, 6 columns read): TVisits %.2f ms, bare C API %.2f ms (ratio "
                "%.2f)\n",
                rows, listMs, bareMs, listMs / bareMs);

    // The client's rows are selected again so that loadEach walks the list of client 1.
    list(visits, clientID);
    const double loadMs = MedianMs(5, [&] { loadEach(visits); });
    std::printf("load each listed visit as TVisit: %.1f ms (%.1f us a visit)\n", loadMs, loadMs * 1000.0 / rows);
    const double bothMs = MedianMs(5, [&] {
        list(visits, clientID);
        loadEach(visits);
    });
    std::printf("list and load every visit: %.1f ms\n", bothMs);

    int uninvoiced = 0;
    const double invoiceMs = MedianMs(15, [&] {
        // The filled data holds 500 unpaid, uninvoiced visits of the client and 150 of its
        // dependents, before any deleted ones are left out.
        visits.Select(0, true, clientID, false, true, true);
        uninvoiced = visits.Count();
    });
    std::printf("uninvoiced visits with dependents, for a new invoice (%d rows): %.2f ms\n", uninvoiced, invoiceMs);
    sqlite3_close(raw);
    // The exit code depends on s_sink, so the reads count. It is 0 unless the sum happens to be
    // exactly 42.
    return s_sink == 42 ? 1 : 0;
}
