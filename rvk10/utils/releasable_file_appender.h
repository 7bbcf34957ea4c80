#pragma once

#include <log4cpp/LoggingEvent.hh>
#include <string>
#include <sys/types.h>

namespace Rvk10::Utils::Log {

// Opens a released log file again for appending, with the flags and mode it was first opened
// with but never truncating it (the lines written before the release stay): the descriptor,
// or -1.
int reopenReleasedFile(const std::string &fileName, int flags, mode_t mode);

// One of log4cpp's file appenders (the plain, the size-rolling or the daily one) whose file
// can be closed until the next line it is given, which opens it again (see
// ExtendedAppender::releaseFile).
template <class FileAppenderBase>
class ReleasableFileAppender : public FileAppenderBase {
public:
    using FileAppenderBase::FileAppenderBase;

protected:
    void releaseOwnFile()
    {
        this->close();
        m_released = true;
    }

    void _append(const log4cpp::LoggingEvent &event) override
    {
        if (m_released && (this->_fd = reopenReleasedFile(this->_fileName, this->_flags, this->_mode)) >= 0)
            m_released = false;
        FileAppenderBase::_append(event);
    }

private:
    bool m_released = false;
};

}
