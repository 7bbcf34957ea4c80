/*
 * Lists the documents made, one JSON line each, and holds the reboot fault that arm() sets and
 * fires() tests.
 */
#include "FiscalMemory.h"

#include "JsonWriter.h"

std::string FiscalMemory::listing() const
{
    std::string out;
    for (const Document& d : made) {
        JsonWriter json;
        json.beginObject().key("number").value(static_cast<int64_t>(d.number)).key("type").value(d.type);
        json.key("total").value(d.total).key("sign").value(d.sign).key("shift").value(static_cast<int64_t>(d.shift));
        json.key("receipt").value(static_cast<int64_t>(d.receipt)).endObject();
        out += "DOC " + json.text() + "\n";
    }
    return out + "COUNT " + std::to_string(made.size()) + "\nOK";
}

// A refused command returns before armed and once are touched, so an earlier fault stays as it
// was.
std::string FiscalMemory::arm(const std::vector<std::string>& w)
{
    const bool known = w.size() >= 3 && (w[2] == "before-close" || w[2] == "after-close");
    if (!known || w.size() > 4 || (w.size() == 4 && w[3] != "once"))
        return "ERR usage: fault reboot before-close|after-close [once]";
    armed = w[2] == "before-close" ? Moment::BeforeClose : Moment::AfterClose;
    once = w.size() == 4;
    return "OK";
}

// Asking can change the state: a fault armed with "once" is spent by the first match, while one
// without it keeps firing.
bool FiscalMemory::fires(Moment moment)
{
    if (armed != moment) return false;
    if (once) armed = Moment::None;
    return true;
}
