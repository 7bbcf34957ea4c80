// Starts the local store service on the store in the application's data
// folder, as the program does, and reports every log line on standard output.
//
//   vl4Lib_migration_helper <text> [hold]
//
// When a log line contains <text> it writes "POINT" on a line of its own; with
// "hold" it then waits, in the middle of what it was doing, until standard
// input closes (the test kills it before that). At the end it writes "DONE",
// or "FAILED <description>" after a failed start.

#include "exceptions/appexception.h"
#include "services/db/dbservice.h"
#include "utils/logmessage.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QByteArray point;
bool hold = false;

void report(const QString& message, const char*, const char*, int, int)
{
    std::fprintf(stdout, "LOG %s\n", message.toUtf8().constData());
    if (!point.isEmpty() && message.toUtf8().contains(point)) {
        std::fprintf(stdout, "POINT\n");
        std::fflush(stdout);
        if (hold) {
            while (std::getchar() != EOF) {
            }
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen"));
    point = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    hold = argc > 2 && QByteArray(argv[2]) == "hold";
    logMessageHook.store(&report);
    DBService::setFailureNotice([](const QString&, const QString&) {});
    try {
        DBService service;
        service.run();
    } catch (const AppException& e) {
        std::fprintf(stdout, "FAILED %s\n", e.description().toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "DONE\n");
    return 0;
}
