#include "utils/file_compressor.h"

#include <cstdio>

#include "utils/compress_file.h"
#include "utils/thread.h"

namespace Rvk10::Utils::Log {

FileCompressor::FileCompressor(const std::string &threadName) : m_thread(Threading::Thread::create(this, threadName)) {}

FileCompressor::~FileCompressor()
{
    m_thread->stop();
}

void FileCompressor::zip(const std::string &fileName)
{
    m_thread->stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileToCompress = fileName;
    }
    m_thread->start(0, 1);
}

void FileCompressor::wait()
{
    m_thread->stop();
}

void FileCompressor::thread_routine()
{
    std::string file;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        file = m_fileToCompress;
    }
    if (!file.empty() && compressFile(file, file + ".gz"))
        std::remove(file.c_str());
}

}
