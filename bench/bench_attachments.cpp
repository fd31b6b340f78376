// Storing and reading back a 200 MB attachment through TAttachments against the bare SQLite C API streaming the
// same file into a blob and back, each step in a process of its own so that its peak memory is its own.
#include "attachments/AttachmentUnit.h"
#include "bench/BenchSupport.h"
#include "storage/DatabaseUnit.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// This is 200,000,000 bytes. It stays below 2^31, which the int offsets of the blob calls below
// need.
constexpr qint64 kFileSize = 200 * 1000 * 1000;
// One mebibyte is the piece each streamed read and write moves. The file takes 190 full pieces
// plus a last one of 770,560 bytes.
constexpr int kPiece = 1024 * 1024;

// --- the steps, each run in a child process; they print their time in milliseconds -----------------------------

double ruvoStore(const char* database, const char* source)
{
    // The timer starts after these objects are made, so only AddAttachment is measured.
    TRuvoDatabase db;
    db.FileName = QString::fromUtf8(database);
    TAttachments store(db);
    QElapsedTimer timer;
    timer.start();
    // Client 1 is the one row that freshDatabase puts into the new file. visitID 0 makes this the
    // client's own attachment.
    store.AddAttachment(1, 0, QString::fromUtf8(source), QStringLiteral("kuvaus"), QStringLiteral("kuvaus.bin"));
    return double(timer.nsecsElapsed()) / 1e6;
}

double ruvoRead(const char* database, const char* target)
{
    TRuvoDatabase db;
    db.FileName = QString::fromUtf8(database);
    TAttachments store(db);
    QElapsedTimer timer;
    timer.start();
    // ID 1 is the attachment that ruvoStore added, the first row of the new file's Attachment
    // table.
    store.SaveToFile(1, QString::fromUtf8(target));
    return double(timer.nsecsElapsed()) / 1e6;
}

// The simplest streamed write of the same file: its bytes into a zeroblob in one transaction.
double bareStore(const char* database, const char* source)
{
    // Unlike the TAttachments steps, this time includes opening the connection and the source
    // file.
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    CheckSqlite(sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    FILE* in = std::fopen(source, "rb");
    // begin immediate takes the write lock at once, so the insert and every blob write are
    // committed together.
    CheckSqlite(sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr), db);
    // zeroblob reserves all kFileSize bytes in the row. Incremental blob I/O writes into an
    // existing blob but cannot change its size.
    const std::string sql = "insert into Attachment (ClientID, FileName, Description, Size, Data) values (1, "
                            "'kuvaus.bin', 'kuvaus', " +
                            std::to_string(kFileSize) + ", zeroblob(" + std::to_string(kFileSize) + "))";
    CheckSqlite(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_blob* blob = nullptr;
    // This opens the row just inserted. The flag 1 opens it for writing.
    CheckSqlite(sqlite3_blob_open(db, "main", "Attachment", "Data", sqlite3_last_insert_rowid(db), 1, &blob), db);
    std::vector<char> buffer(kPiece);
    for (qint64 offset = 0; offset < kFileSize;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        CheckSqlite(sqlite3_blob_write(blob, buffer.data(), int(n), int(offset)), db);
        offset += qint64(n);
    }
    sqlite3_blob_close(blob);
    CheckSqlite(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    std::fclose(in);
    return double(timer.nsecsElapsed()) / 1e6;
}

double bareRead(const char* database, const char* target)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    CheckSqlite(sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    sqlite3_blob* blob = nullptr;
    // This reads rowid 1, the only Attachment row of the freshly made file. The flag 0 opens it
    // read-only.
    CheckSqlite(sqlite3_blob_open(db, "main", "Attachment", "Data", 1, 0, &blob), db);
    FILE* out = std::fopen(target, "wb");
    std::vector<char> buffer(kPiece);
    const int size = sqlite3_blob_bytes(blob);
    for (int offset = 0; offset < size;) {
        // The last piece is shorter: after 190 full pieces, 770,560 bytes remain.
        const int n = std::min(kPiece, size - offset);
        CheckSqlite(sqlite3_blob_read(blob, buffer.data(), n, offset), db);
        std::fwrite(buffer.data(), 1, size_t(n), out);
        offset += n;
    }
    std::fclose(out);
    sqlite3_blob_close(blob);
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e6;
}

// A step name that matches none leaves ms at 0. That is how main's "idle" run measures a process
// that only starts, prints and exits.
int child(const std::string& step, const char* database, const char* file)
{
    double ms = 0;
    if (step == "ruvo-store")
        ms = ruvoStore(database, file);
    else if (step == "ruvo-read")
        ms = ruvoRead(database, file);
    else if (step == "bare-store")
        ms = bareStore(database, file);
    else if (step == "bare-read")
        ms = bareRead(database, file);
    // stdout is the pipe to the parent, which reads this one number.
    std::printf("%.3f\n", ms);
    return 0;
}

// --- the parent -----------------------------------------------------------------------------------------------

struct Run
{
    double ms = 0;
    double peakMB = 0;
};

// Runs one step in a new process of this same program. It returns the time the step printed and
// the step's peak resident memory.
Run runChild(const char* self, const std::string& step, const QString& database, const QString& file)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    // The arguments are converted before fork, so the child only hands ready bytes to execl.
    const QByteArray db = database.toUtf8();
    const QByteArray path = file.toUtf8();
    // What the step before left for the disk is written first, so that it does not slow this one down.
    sync();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdout becomes the pipe's write end.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(self, self, "--step", step.c_str(), db.constData(), path.constData(), static_cast<char*>(nullptr));
        // This is reached only when execl fails. Status 127 makes the parent report the step as
        // failed.
        _exit(127);
    }
    // Closing the parent's copy of the write end lets read see end of file if the child exits
    // without printing.
    close(pipeFds[1]);
    char text[64] = {};
    const ssize_t n = read(pipeFds[0], text, sizeof(text) - 1);
    close(pipeFds[0]);
    int status = 0;
    rusage usage = {};
    // wait4 fills usage with that child's figures alone, and ru_maxrss is its peak resident size.
    wait4(pid, &status, 0, &usage);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "step %s failed\n", step.c_str());
        std::exit(1);
    }
    // On Linux ru_maxrss counts kilobytes, so 204,800 becomes 200 MB.
    return {std::atof(text), double(usage.ru_maxrss) / 1024.0};
}

// Returns an empty array when the file cannot be opened. That never equals a real SHA-256 result,
// so a missing copy fails the check in main.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The old file is removed first, so every round stores into a database holding only the schema and
// one client.
void freshDatabase(const QString& path)
{
    QFile::remove(path);
    TRuvoDatabase db;
    db.FileName = path;
    db.CreateDatabase();
    db.ExecSQL(QStringLiteral("insert into Client (LastName) values ('Virtanen')"));
}

// Sorts its own copy. With 9 rounds it returns the fifth value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly "--step", a name, a database and a file means this process is a child started by
    // runChild.
    if (argc == 5 && std::strcmp(argv[1], "--step") == 0)
        return child(argv[2], argv[3], argv[4]);

    // The folder and every file in it are removed when dir goes out of scope.
    QTemporaryDir dir(qEnvironmentVariable("RUVO_BENCH_DIR", QStringLiteral("/tmp")) +
                      QStringLiteral("/ruvo-attachments-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    {
        // Bytes that do not compress or repeat, written in pieces so that this process stays small for its children.
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // Uninitialized is enough: 1 MiB is a multiple of 8, so the inner loop overwrites every
        // byte.
        QByteArray piece(kPiece, Qt::Uninitialized);
        // A 64-bit xorshift generator with a fixed starting state, so each run writes the same
        // bytes.
        quint64 state = 88172645463325252ull;
        for (qint64 written = 0; written < kFileSize; written += piece.size()) {
            for (qsizetype i = 0; i < piece.size(); i += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::memcpy(piece.data() + i, &state, 8);
            }
            // The last write is cut to what remains, 770,560 bytes.
            file.write(piece.constData(), std::min<qint64>(piece.size(), kFileSize - written));
        }
    }
    const QByteArray sourceHash = fileHash(source);
    const QString ruvoDb = dir.filePath(QStringLiteral("ruvo.db"));
    const QString bareDb = dir.filePath(QStringLiteral("bare.db"));
    const QString ruvoCopy = dir.filePath(QStringLiteral("ruvo-copy.bin"));
    const QString bareCopy = dir.filePath(QStringLiteral("bare-copy.bin"));

    // On Linux this path names the running program itself, so each step runs this same binary.
    const char* self = "/proc/self/exe";
    std::vector<double> ruvoStoreMs, ruvoReadMs, bareStoreMs, bareReadMs;
    double ruvoStorePeak = 0, ruvoReadPeak = 0, bareStorePeak = 0, bareReadPeak = 0;
    const int rounds = 9;
    // Interleaved rounds, each in the other order than the one before, so that a busy moment of the machine or the
    // disk hits both alike.
    for (int round = 0; round < rounds; ++round) {
        // Both databases are remade each round, so stores always meet the same nearly empty file
        // and reads fetch row 1.
        freshDatabase(ruvoDb);
        freshDatabase(bareDb);
        const auto measure = [&](const std::string& name, std::vector<double>& times, double& peak, const QString& db,
                                 const QString& file) {
            const Run run = runChild(self, name, db, file);
            times.push_back(run.ms);
            peak = std::max(peak, run.peakMB);
        };
        // Round 0 runs ruvo-store and then bare-store. In round 1, (0 + 1) % 2 is 1, so bare-store
        // goes first.
        for (int i = 0; i < 2; ++i) {
            if ((i + round) % 2 == 0)
                measure("ruvo-store", ruvoStoreMs, ruvoStorePeak, ruvoDb, source);
            else
                measure("bare-store", bareStoreMs, bareStorePeak, bareDb, source);
        }
        // The reads come after both stores of the round, because each read fetches the row its
        // store just wrote.
        for (int i = 0; i < 2; ++i) {
            if ((i + round) % 2 == 0)
                measure("ruvo-read", ruvoReadMs, ruvoReadPeak, ruvoDb, ruvoCopy);
            else
                measure("bare-read", bareReadMs, bareReadPeak, bareDb, bareCopy);
        }
        // The copies are hashed every round, because each round's reads overwrite them.
        if (fileHash(ruvoCopy) != sourceHash || fileHash(bareCopy) != sourceHash) {
            std::fprintf(stderr, "a copy differs from the source\n");
            return 1;
        }
    }
    const Run idle = runChild(self, "idle", ruvoDb, source);

    // A ratio above 1 means TAttachments took longer than the bare blob code.
    const double rs = median(ruvoStoreMs), bs = median(bareStoreMs), rr = median(ruvoReadMs), br = median(bareReadMs);
    std::printf("attachment of %lld bytes, median of %d rounds; peak memory is the step's whole process\n",
                static_cast<long long>(kFileSize), rounds);
    std::printf("store: TAttachments %8.1f ms  %5.1f MB   bare blob %8.1f ms  %5.1f MB   ratio %.2f\n", rs,
                ruvoStorePeak, bs, bareStorePeak, rs / bs);
    std::printf("read:  TAttachments %8.1f ms  %5.1f MB   bare blob %8.1f ms  %5.1f MB   ratio %.2f\n", rr,
                ruvoReadPeak, br, bareReadPeak, rr / br);
    std::printf("an idle step process: %.1f MB\n", idle.peakMB);
    return 0;
}
