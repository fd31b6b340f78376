// The client pages over 100,000 clients: from the search click until the list is filled, and opening a client
// with 200 visits and 20 attachments.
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
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The client the opening is measured on, added to the benchmark database once.
void ensureBusyClient(const QString& path)
{
    TRuvoDatabase db;
    db.FileName = path;
    if (db.Query(QStringLiteral("select ID from Client where LastName = 'Mittari'")))
        return;
    db.ExecSQL(QStringLiteral("BEGIN"));
    TClient client(db, -1);
    client.SetLastName(QStringLiteral("Mittari"));
    client.SetFirstNames(QStringLiteral("Monikäyntinen"));
    client.Save();
    for (int i = 0; i < 200; ++i)
        db.ExecSQL(
            QStringLiteral("insert into Visit (Deleted, ClientID, Date, Reason, NormalizedReason, History) values "
                           "(0, %1, '%2', 'Selkä', 'selkä', '%3')")
                .arg(client.ID())
                .arg(DateTimeToSQL(EncodeDate(2015, 1, 1) + i * 7))
                .arg(QString(400, QLatin1Char('x'))));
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
    BenchWindowEnvironment environment;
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
    QCoreApplication::processEvents();

    auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditSearchName"));
    auto* searchButton = form.findChild<QPushButton*>(QStringLiteral("ButtonSearch"));
    struct Case
    {
        const char* label;
        const char* name;
    };
    for (const Case& c : {Case{"every client", ""}, Case{"name \"Virtanen\"", "Virtanen"}}) {
        int rows = 0;
        const double ms = MedianMs(5, [&] {
            form.SetPage(mpClientSearch, true);
            name->setText(QString::fromUtf8(c.name));
            searchButton->click(); // searches, switches to the list and fills it
            QCoreApplication::processEvents();
            rows = form.findChild<QLineEdit*>(QStringLiteral("EditClientsFound"))->text().toInt();
        });
        std::printf("search click until the list is filled, %-18s %6d rows: %7.1f ms\n", c.label, rows, ms);
    }

    form.SetPage(mpClientSearch, true);
    name->setText(QStringLiteral("Mittari"));
    searchButton->click();
    auto* show = form.findChild<QPushButton*>(QStringLiteral("ButtonSelectClient"));
    const double open = MedianMs(7, [&] {
        form.SetPage(mpClientList, true);
        show->click(); // loads the client, fills the page, its dependents and its attachments
        QCoreApplication::processEvents();
    });
    std::printf("opening a client with 200 visits and 20 attachments: %.1f ms\n", open);
    return 0;
}
