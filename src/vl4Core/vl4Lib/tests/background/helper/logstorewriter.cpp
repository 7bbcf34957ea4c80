// Writes numbered log lines ("line 0", "line 1", ...) through the log store in
// the folder given as the first argument, batch after batch, and prints
// "committed <n>" once the first n lines are committed. It never ends on its
// own: the log-store test kills it with SIGKILL while it writes.
#include "services/logs/logwriter.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    LogWriter writer;
    writer.setLocation(QString::fromLocal8Bit(argv[1]));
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
