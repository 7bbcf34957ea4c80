#pragma once
// The process's numeric locale switched to Russian (a decimal comma) for the
// length of a test, as a host that calls setlocale(LC_ALL, "") in a Russian
// venue has it; the C locale afterwards. The locale is compiled from the
// system's locale sources into a folder of its own (LOCPATH), so that no
// installed locale is needed.

#include <string>

namespace oxtest {

class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Why the locale is not in force; empty when it is.
    const std::string& problem() const { return problem_; }

private:
    std::string folder_;
    std::string problem_;
};

} // namespace oxtest
