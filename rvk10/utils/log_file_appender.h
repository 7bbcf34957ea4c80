#pragma once

#include <log4cpp/FileAppender.hh>
#include <string>

#include "utils/extended_appender.h"
#include "utils/file_compressor.h"
#include "utils/releasable_file_appender.h"

namespace Rvk10::Utils::Log {

// log4cpp's file appender with the library's extensions: the file name is resolved against
// the documents folder, copies per handle write a file of their own, rotated files are
// compressed in the background.
class FileAppender : public ReleasableFileAppender<log4cpp::FileAppender>, public ExtendedAppender {
public:
    FileAppender(const std::string &name, const std::string &fileName, bool append, mode_t mode, bool cloned,
                 const std::string &threadName = "LOGZIP");

    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override;
    log4cpp::Appender *appender() override { return this; }
    void releaseFile() override { releaseOwnFile(); }
    virtual log4cpp::Appender *cloneWithNewFileName(const std::string &suffix, const std::string &fileName);

    const std::string &fileName() const { return _fileName; }
    void zip(const std::string &fileName) { m_compressor.zip(fileName); }
    FileCompressor &compressor() { return m_compressor; }

    // The file name of a copy for a suffix: the suffix inserted before the extension.
    static std::string cloneFileName(const std::string &fileName, const std::string &suffix);

private:
    FileCompressor m_compressor;
};

}
