// Writes numbered log lines ("line 0", "line 1", ...) through the log store in
// the folder given as the first argument, batch after batch, and prints
// "committed <n>" once the first n lines are committed. It never ends on its
// own: the log-store test kills it with SIGKILL while it writes.
//
// With "full" after the folder it starts the store on a full disk (a file
// size limit of 0 bytes) and writes "early 0" .. "early 9", lifts the limit
// and writes "late 0" .. "late 9", fills the disk again for "gone 0" ..
// "gone 9" and lifts it for "again 0" .. "again 9"; it prints "written" once
// all are flushed and ends.
#include "services/logs/logwriter.h"

#include <QCoreApplication>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

void writeLines(LogWriter& writer, const char* prefix)
{
    for (int i = 0; i < 10; ++i)
        writer.write(QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i), QStringLiteral("logstorewriter"),
                     QStringLiteral("main"), i, 2);
    writer.flush().waitForFinished();
}

// A disk that takes nothing: no file of the process grows (SIGXFSZ ignored,
// the writes fail); lifted again by `room`.
void fileSizeLimit(bool room)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = room ? limit.rlim_max : 0;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    LogWriter writer;
    writer.setLocation(QString::fromLocal8Bit(argv[1]));
    if (argc > 2 && std::strcmp(argv[2], "full") == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        fileSizeLimit(false);
        writer.start();
        writeLines(writer, "early");
        fileSizeLimit(true);
        writeLines(writer, "late");
        fileSizeLimit(false);
        writeLines(writer, "gone");
        fileSizeLimit(true);
        writeLines(writer, "again");
        std::printf("written\n");
        return 0;
    }
    writer.start();
    constexpr int Batch = 500;
    for (qint64 next = 0;;) {
        for (int i = 0; i < Batch; ++i, ++next)
            writer.write(QStringLiteral("line %1").arg(next), QStringLiteral("logstorewriter"),
                         QStringLiteral("main"), int(next % 100000), 2);
        writer.flush().waitForFinished();
        std::printf("committed %lld\n", static_cast<long long>(next));
        std::fflush(stdout);
    }
}
