#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "utils/routine.h"

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::Utils::Log {

// Compresses rotated log files in the background, one at a time: file + ".gz", then the
// uncompressed file is removed when the whole file was written compressed.
class FileCompressor : public Threading::Routine {
public:
    explicit FileCompressor(const std::string &threadName);
    ~FileCompressor() override;

    // Waits for a compression still running, then compresses fileName on the thread.
    void zip(const std::string &fileName);
    // Waits for a compression still running.
    void wait();
    void thread_routine() override;

private:
    std::unique_ptr<Threading::Thread> m_thread;
    std::mutex m_mutex;
    std::string m_fileToCompress;
};

}
