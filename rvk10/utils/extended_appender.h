#pragma once

#include <string>

namespace log4cpp {
class Appender;
class Layout;
}

namespace Rvk10::Utils::Log {

// What the library's appenders add to log4cpp's: a copy of themselves under a suffix (for
// the per-handle loggers), a copy of their layout, and the mark of a copy.
class ExtendedAppender {
public:
    explicit ExtendedAppender(bool cloned) : m_cloned(cloned) {}
    virtual ~ExtendedAppender() = default;

    bool isCloned() const { return m_cloned; }
    // A new appender of the same kind named by this one's name, "#" and the suffix.
    virtual log4cpp::Appender *clone(const std::string &suffix) = 0;
    // A new copy of the layout, or none.
    virtual log4cpp::Layout *cloneLayout() = 0;
    virtual log4cpp::Appender *appender() = 0;
    // Closes the file the appender writes, if it writes one, until the next line it is given,
    // which opens it again for appending: the copies of a handle id that no handle has left
    // hold no descriptor.
    virtual void releaseFile() {}

private:
    bool m_cloned;
};

}
