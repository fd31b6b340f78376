/*
 * Helpers the tests share: an isolated per-process environment, capture of user messages and
 * questions, runs of the sqlite3 and python3 programs to inspect files from outside, deliberate
 * damage to one database page, and a temporary cap on file size. TestEnvironment has to exist
 * before the application object, as RUVO_TEST_MAIN arranges. MessageRecorder and FileSizeLimit
 * change process-wide state in their constructors and undo it in their destructors, so each
 * object's lifetime bounds the effect.
 */
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

TestEnvironment::TestEnvironment()
{
    // Every XDG folder and the temporary folder point inside one QTemporaryDir, which is removed
    // with the object, so tests never touch the user's real files.
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QLatin1String("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QLatin1String("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + QLatin1String("/cache")).toUtf8());
    qputenv("TMPDIR", m_dir.path().toUtf8());
    // A fixed Finnish locale keeps number and date formatting the same on every machine.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

MessageRecorder::MessageRecorder()
{
    // Messages are kept in order; each question is logged as caption, colon, text and answered
    // from the front of answers.
    SetMessageHooks([this](const QString& text) { messages.append(text); },
                    [this](const QString& caption, const QString& text) {
                        questions.append(caption + QLatin1String(": ") + text);
                        // An empty queue answers false.
                        if (answers.empty())
                            return false;
                        const bool answer = answers.front();
                        answers.pop_front();
                        return answer;
                    });
}

MessageRecorder::~MessageRecorder()
{
    // Clearing the hooks stops them from calling into this object once it is gone.
    SetMessageHooks(nullptr, nullptr);
}

QString testDataPath(const QString& name)
{
    return qEnvironmentVariable("RUVO_TEST_DATA") + QLatin1Char('/') + name;
}

QString sqliteShell(const QString& databasePath, const QString& sql)
{
    QProcess process;
    // The program's own connections may hold a lock for a moment; wait for it as they do.
    process.start(QStringLiteral("sqlite3"),
                  {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), databasePath, sql});
    process.waitForFinished(60000);
    const QByteArray errors = process.readAllStandardError();
    // Waits up to 60 seconds; any error output, crash or non-zero exit is logged as a warning, and
    // the trimmed output is returned in any case.
    if (!errors.isEmpty() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("sqlite3 (%s, exit %d): %s", qPrintable(process.errorString()), process.exitCode(),
                 errors.constData());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QByteArray damageTablePage(const QString& databasePath, const QByteArray& marker)
{
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadWrite))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return QByteArray();
    // The page header and its cell pointers: the page can no longer be read, the rest of the file can.
    file.seek(at / 4096 * 4096);
    file.write(QByteArray(200, char(0xff)));
    file.seek(0);
    return file.readAll();
}

QList<QStringList> pythonCsvRows(const QString& path, const QString& encoding, QString* error)
{
    static const char* script = "import csv, json, sys\n"
                                "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                "    print(json.dumps(list(csv.reader(f))))\n";
    QProcess process;
    // The script reads the file in the given encoding and prints its rows as JSON, which is
    // rebuilt here into string lists; output that is not a JSON array yields no rows.
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path, encoding});
    process.waitForFinished(60000);
    if (error)
        *error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    QList<QStringList> rows;
    for (const QJsonValue row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue field : row.toArray())
            fields.append(field.toString());
        rows.append(fields);
    }
    return rows;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Keeps the current soft limit for the destructor; the hard limit is left untouched.
    m_previous = qint64(limit.rlim_cur);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error rather than end the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_previous);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The signal goes back to its default handling after the previous limit is restored.
    std::signal(SIGXFSZ, SIG_DFL);
}
