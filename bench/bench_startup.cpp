// Time from the start of the main window's creation to its first shown page: with a new database
// (created during the start), and with the 100,000-client benchmark database.
#include "app/LanguageSetup.h"
#include "app/RuvoApplication.h"
#include "app/UserDialogs.h"
#include "bench/BenchSupport.h"
#include "mainwindow/Forms.h"
#include "mainwindow/MainForm.h"
#include "storage/DatabaseUnit.h"
#include "storage/SettingsUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One start as the program makes it, up to the painted front page; returns milliseconds.
double startOnce()
{
    QElapsedTimer timer;
    timer.start();
    LanguageSetup();
    auto form = std::make_unique<TFormMain>();
    CreateForms(form.get());
    form->CheckStartupPassword();
    form->show();
    QCoreApplication::processEvents();
    form->grab(); // the first page drawn
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    form.reset();
    QCoreApplication::processEvents();
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    BenchWindowEnvironment environment;
    const QString big = EnsureBenchDatabase();
    RuvoApplication app(argc, argv);
    InitRuvoResources();
    UserDialogs::Script quiet; // no message box may wait for a click
    UserDialogs::SetScript(&quiet);
    UserDialogs::InstallCoreHooks();

    const int runs = 7;
    std::vector<double> fresh;
    for (int i = 0; i < runs; ++i) {
        UseDatabase(QString());
        fresh.push_back(startOnce()); // creates ruvo.db each time
    }
    std::vector<double> existing;
    UseDatabase(QString());
    startOnce(); // makes the database the timed starts open
    for (int i = 0; i < runs; ++i)
        existing.push_back(startOnce());
    UseDatabase(big);
    {
        // The periodic vacuum (and the check before it) is due on the first start.
        TRuvoDatabase db;
        db.FileName = big;
        db.ExecSQL(QStringLiteral("update Status set Value = '2000-01-01 00:00:00' where Name = 'last vacuum'"));
    }
    const double bigFirst = startOnce();
    std::vector<double> bigStarts;
    for (int i = 0; i < runs; ++i)
        bigStarts.push_back(startOnce());

    std::printf("start-up to the shown front page (median of %d):\n", runs);
    std::printf("  new database created during start:   %7.1f ms\n", median(fresh));
    std::printf("  small existing database:             %7.1f ms\n", median(existing));
    std::printf("  100,000 clients / 1,000,000 visits:  %7.1f ms\n", median(bigStarts));
    std::printf("  the same when its periodic check and vacuum are due: %.0f ms\n", bigFirst);
    return 0;
}
