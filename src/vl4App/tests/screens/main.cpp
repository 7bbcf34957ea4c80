// The screen test's main: starts its own X display (Xvfb, or the offscreen
// platform when Xvfb is missing) and the cloud stand-in before the Qt
// application object exists, gives the terminal its switches on the command
// line as the program gets them (--host 0.0.1:<port> --use-http --uuid ...),
// keeps the terminal's data in a temporary folder, runs the tests and ends
// the programs it started.
#include "appfont.h"
#include "appidentity.h"
#include "graphicschoice.h"
#include "screenprocesses.h"
#include "screensession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The demo venue's active terminal ("Горячий цех 1", department "Горячий цех").
constexpr const char* TerminalUuid = "7e5a0c1d-0000-4000-8000-00000000c001";

std::string makeTempDir()
{
    std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                          "/vl4App-screens-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    const std::string work = makeTempDir();
    if (work.empty()) {
        std::perror("mkdtemp");
        return 1;
    }
    for (const char* name : {"data", "config", "cache"})
        QDir().mkpath(QString::fromStdString(work + "/" + name));
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "/cache").c_str(), 1);

    ScreenProcesses processes;
    const bool forceOffscreen = qEnvironmentVariable("VL_SCREENS_PLATFORM") == QLatin1String("offscreen");
    if (!forceOffscreen && processes.startDisplay(work + "/xvfb.log")) {
        setenv("DISPLAY", processes.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        if (!forceOffscreen)
            std::fprintf(stderr, "No Xvfb (%s): the screens are drawn on the offscreen platform\n",
                         processes.why().c_str());
        ScreenSetup::offscreen = true;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QUICK_BACKEND", "software", 1);
    }

    if (!processes.startStandin("python3", VL_SCREENS_STANDIN_SCRIPT, VL_SCREENS_STANDIN_FIXTURE, work))
        ScreenSetup::startError = QString::fromStdString(processes.why());
    ScreenSetup::standinPort = processes.port();
    const bool watched = processes.armReaper();
    if (!watched)
        std::fprintf(stderr, "No watcher: Xvfb and the stand-in are ended only on a normal exit\n");
    ScreenSetup::shotDir = qEnvironmentVariableIsSet("VL_SCREENSHOT_DIR") ? qEnvironmentVariable("VL_SCREENSHOT_DIR")
                                                                         : QStringLiteral(VL_SCREENS_SHOT_DIR);

    // The terminal's own switches, as `make run` gives them to the program.
    const std::string host = "0.0.1:" + std::to_string(processes.port());
    std::vector<std::string> extra{"--host", host, "--use-http", "--uuid", TerminalUuid};
    std::vector<char*> arguments(argv, argv + argc);
    for (std::string& value : extra)
        arguments.push_back(value.data());
    int count = int(arguments.size());
    arguments.push_back(nullptr);

    int status = 1;
    {
        QApplication app(count, arguments.data());
        AppIdentity::apply(app);
        AppFont::apply();
        // The renderer the program would choose on this machine.
        const bool software = GraphicsChoice::apply();
        // The Russian source texts, whatever the machine's locale.
        QSettings().setValue(QStringLiteral("lang"), QStringLiteral("ru_RU"));
        std::printf("Screens: platform %s%s, %s renderer, cloud stand-in on 127.0.0.1:%d, data in %s\n",
                    ScreenSetup::offscreen ? "offscreen" : "xcb on Xvfb ",
                    ScreenSetup::offscreen ? "" : processes.display().c_str(),
                    software || ScreenSetup::offscreen ? "software" : "OpenGL", processes.port(), work.c_str());
        status = RUN_ALL_TESTS();
        std::fflush(stdout);
        std::fflush(stderr);
        if (watched)
            processes.stopStandin();
        else
            processes.stop();
        QDir(QString::fromStdString(work)).removeRecursively();
        // The core's services and their threads are not taken down one by one:
        // the process ends here with the tests' status.
        _exit(status);
    }
}
