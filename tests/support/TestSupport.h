#pragma once

#include "app/UtilsUnit.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

// Points the per-user folders of this process at a fresh temporary folder and fixes the locale.
class TestEnvironment
{
public:
    TestEnvironment();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Records what the core would show the user and answers its questions from a queue (then "no").
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    QStringList messages;
    QStringList questions;
    std::deque<bool> answers;
};

// Fixes the program's clock for the lifetime of the object.
class FixedClock
{
public:
    explicit FixedClock(TDateTime now) { SetFixedNow(now); }
    ~FixedClock() { SetFixedNow(NullDate); }
};

// A fixture file from tests/data.
QString testDataPath(const QString& name);

// Runs one sqlite3 command-line statement against a file and returns its output.
QString sqliteShell(const QString& databasePath, const QString& sql);

// Wrecks the 4096-byte page of a database file that holds the marker text (put it in a column no index holds);
// returns the file's bytes after, or empty when the marker is not found.
QByteArray damageTablePage(const QString& databasePath, const QByteArray& marker);

// The rows of a CSV file as Python's csv module reads it in the given encoding ("cp1252", "utf-8"); error gets
// Python's complaint when it cannot read the file.
QList<QStringList> pythonCsvRows(const QString& path, const QString& encoding, QString* error = nullptr);

// Keeps every file this process writes under the given size for the lifetime of the object (a write past it fails
// as on a full disk); the signal a write past it raises is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();

private:
    qint64 m_previous;
};

// Like QTEST_MAIN, with the test environment set up before the application exists.
#define RUVO_TEST_MAIN(TestClass, ApplicationClass) \
    int main(int argc, char** argv) \
    { \
        TestEnvironment environment; \
        ApplicationClass app(argc, argv); \
        TestClass tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }
