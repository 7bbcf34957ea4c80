#include "Answer.h"

namespace emu {

Answer& Answer::field(const std::string& text, size_t width)
{
    size_t n = text.size() < width ? text.size() : width;
    m_data.insert(m_data.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    m_data.insert(m_data.end(), width - n, 0);
    return *this;
}

} // namespace emu
