#include "utils/file_compressor.h"

#include <cstdio>
#include <system_error>
#include <pthread.h>

#include "utils/compress_file.h"

namespace Rvk10::Utils::Log {

FileCompressor::FileCompressor(const std::string &threadName) : m_threadName(threadName.substr(0, 15)) {}

FileCompressor::~FileCompressor()
{
    wait();
}

void FileCompressor::zip(const std::string &fileName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
    try {
        m_thread = std::thread([file = fileName, name = m_threadName] {
            pthread_setname_np(pthread_self(), name.c_str());
            if (!file.empty() && compressFile(file, file + ".gz"))
                std::remove(file.c_str());
        });
    } catch (const std::system_error &) {
        // No thread to be had: the rotated file stays as it is, uncompressed.
    }
}

void FileCompressor::wait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
}

}
