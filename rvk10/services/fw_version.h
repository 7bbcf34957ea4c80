#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace Rvk10::FiscalPrinter::Orbek {

// A software version as a register reports it ("5.8.12", "5.8.12-rc3"): three numbers
// compared numerically, and the text it was read from.
class FwVersion {
public:
    FwVersion() = default;
    FwVersion(std::uint16_t first, std::uint16_t second, std::uint16_t third, const std::wstring &text)
        : m_major(first), m_minor(second), m_patch(third), m_text(text)
    {
    }

    // Empty text and "5.0.0" give the default version; a text without three dot-separated
    // numbers before its first "-" keeps 0.0.0 with the text.
    static FwVersion fromString(const std::wstring &text);

    std::wstring asString() const;
    std::int64_t asNumber() const { return m_major * 1000000LL + m_minor * 1000LL + m_patch; }
    bool isReleaseCandidate() const { return m_text.find(L"rc") != std::wstring::npos; }
    const std::wstring &text() const { return m_text; }

    // Only the numbers count: 5.8.1-rc2 equals 5.8.1.
    friend bool operator==(const FwVersion &a, const FwVersion &b) { return a.asNumber() == b.asNumber(); }
    friend auto operator<=>(const FwVersion &a, const FwVersion &b) { return a.asNumber() <=> b.asNumber(); }

private:
    std::uint16_t m_major = 0;
    std::uint16_t m_minor = 0;
    std::uint16_t m_patch = 0;
    std::wstring m_text;
};

}
