#include "FiscalMemory.h"

namespace {

// A JSON string of a text of the register's own (a type name or digits); the
// characters JSON needs escaped are escaped all the same.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

std::vector<std::string> FiscalMemory::lines() const
{
    std::vector<std::string> out;
    for (const Document& d : made)
        out.push_back("DOC {\"number\":" + std::to_string(d.number) + ",\"type\":" + quoted(d.type) +
                      ",\"total\":" + std::to_string(d.total) + ",\"sign\":" + quoted(d.sign) +
                      ",\"shift\":" + std::to_string(d.shift) + ",\"receipt\":" + std::to_string(d.receipt) + "}");
    out.push_back("COUNT " + std::to_string(made.size()));
    return out;
}

std::optional<std::string> FiscalMemory::arm(const std::vector<std::string>& args)
{
    const bool known = !args.empty() && (args[0] == "before-close" || args[0] == "after-close");
    if (!known || args.size() > 2 || (args.size() == 2 && args[1] != "once"))
        return std::string("usage: fault reboot before-close|after-close [once]");
    armed = args[0] == "before-close" ? Moment::BeforeClose : Moment::AfterClose;
    once = args.size() == 2;
    return std::nullopt;
}

bool FiscalMemory::fires(Moment moment)
{
    if (armed != moment) return false;
    if (once) armed = Moment::None;
    return true;
}
