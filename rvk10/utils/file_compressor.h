#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace Rvk10::Utils::Log {

// Compresses rotated log files in the background, one at a time: file + ".gz", then the
// uncompressed file is removed when the whole file was written compressed.
//
// The appenders call it while the logger holds its lock, and wait there for the compression
// before. So its thread never logs (a line of its own would wait for that lock while the
// appender waits for the thread), and it is a plain thread, not one of the library's threads,
// which log their start and end.
class FileCompressor {
public:
    // threadName names the thread for the system (ps, a debugger), at most 15 characters.
    explicit FileCompressor(const std::string &threadName);
    ~FileCompressor();
    FileCompressor(const FileCompressor &) = delete;
    FileCompressor &operator=(const FileCompressor &) = delete;

    // Waits for a compression still running, then compresses fileName on the thread.
    void zip(const std::string &fileName);
    // Waits for a compression still running.
    void wait();

private:
    std::string m_threadName;
    std::mutex m_mutex;
    std::thread m_thread;
};

}
