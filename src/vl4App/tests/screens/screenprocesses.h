#pragma once

#include <string>
#include <sys/types.h>

// The programs the screen test needs around it, started before the Qt
// application object exists (the display must be known to the platform
// plugin, and the terminal reads its switches from the command line):
//   - an Xvfb display that the test owns (its number chosen by Xvfb itself);
//   - the cloud stand-in with the demo venue on 127.0.0.1 and a free port.
// Both are ended by stop() (or the destructor), only by their own ids.
class ScreenProcesses
{
public:
    ScreenProcesses() = default;
    ~ScreenProcesses();
    ScreenProcesses(const ScreenProcesses&) = delete;
    ScreenProcesses& operator=(const ScreenProcesses&) = delete;

    // Starts Xvfb; false (with why()) when it is not installed or does not
    // come up. On success display() is ":<n>".
    bool startDisplay(const std::string& logFile);
    // Starts the stand-in; false (with why()) when it does not write its port.
    bool startStandin(const std::string& python, const std::string& script, const std::string& fixture,
                      const std::string& workDir);
    // Forks a small watcher that ends both programs once this process has
    // ended, however it ends (a crash or a time-out included). Call it after
    // the starts and before any thread or display connection exists.
    bool armReaper();
    // Ends the stand-in now; Xvfb is left to the watcher, so that the display
    // never goes away under this process's own connection.
    void stopStandin();
    void stop();

    const std::string& display() const { return m_display; }
    int port() const { return m_port; }
    const std::string& why() const { return m_why; }

private:
    pid_t m_xvfb = -1;
    pid_t m_standin = -1;
    std::string m_display;
    int m_port = 0;
    std::string m_why;
};
