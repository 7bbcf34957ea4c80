#include "FaultPlan.h"

#include "Bytes.h"

#include <cstdio>

namespace emu {

namespace {
struct KindName {
    FaultPlan::Kind kind;
    const char* name;
    int ms;
    int bytes;
};
const KindName kKinds[] = {
    {FaultPlan::Kind::DropRequest, "drop-request", 0, 0},
    {FaultPlan::Kind::DropAnswer, "drop-answer", 0, 0},
    {FaultPlan::Kind::Corrupt, "corrupt", 0, 0},
    {FaultPlan::Kind::Delay, "delay", 200, 0},
    {FaultPlan::Kind::Split, "split", 2, 0},
    {FaultPlan::Kind::Noise, "noise", 0, 3},
    {FaultPlan::Kind::StaleId, "stale-id", 0, 0},
    {FaultPlan::Kind::Truncate, "truncate", 0, 1},
    {FaultPlan::Kind::Nak, "nak", 0, 0},
    {FaultPlan::Kind::Close, "close", 0, 0},
    {FaultPlan::Kind::CloseAfter, "close-after", 0, 0},
    {FaultPlan::Kind::Busy, "busy", 0, 0},
    {FaultPlan::Kind::Error, "error", 0, 0},
};
} // namespace

bool FaultPlan::add(const std::string& spec, std::string& error)
{
    auto words = splitWords(spec);
    if (words.empty()) {
        error = "empty fault";
        return false;
    }
    if (words[0] == "mute") {
        m_muted = true;
        return true;
    }
    const KindName* kind = nullptr;
    for (const KindName& k : kKinds)
        if (words[0] == k.name)
            kind = &k;
    if (!kind) {
        error = "unknown fault " + words[0];
        return false;
    }
    Fault f{kind->kind, 1, -1, kind->ms, kind->bytes, 0};
    bool haveError = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        uint64_t v = 0;
        auto value = [&](const char* prefix, bool hex) {
            size_t n = std::string(prefix).size();
            if (w.compare(0, n, prefix) != 0)
                return false;
            std::string text = w.substr(n);
            if (!parseNumber(hex ? "0x" + text : text, v)) {
                error = "bad value in " + w;
                return false;
            }
            return true;
        };
        if (value("code=", true)) {
            f.code = static_cast<int>(v);
        } else if (value("ms=", false)) {
            f.ms = static_cast<int>(v);
        } else if (value("bytes=", false)) {
            f.bytes = static_cast<int>(v);
        } else if (value("err=", true)) {
            f.error = static_cast<uint8_t>(v);
            haveError = true;
        } else if (error.empty() && parseNumber(w, v) && v > 0 && v < 1000000) {
            f.remaining = static_cast<int>(v);
        } else {
            if (error.empty())
                error = "bad fault argument " + w;
            return false;
        }
    }
    if (f.kind == Kind::Error && !haveError) {
        error = "the error fault needs err=XX";
        return false;
    }
    m_faults.push_back(f);
    return true;
}

bool FaultPlan::take(Kind kind, int code, Fault* out)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind != kind || (it->code >= 0 && it->code != code))
            continue;
        if (out)
            *out = *it;
        if (--it->remaining <= 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

std::vector<std::string> FaultPlan::describe() const
{
    std::vector<std::string> out;
    if (m_muted)
        out.push_back("mute");
    for (const Fault& f : m_faults) {
        std::string name;
        for (const KindName& k : kKinds)
            if (k.kind == f.kind)
                name = k.name;
        std::string line = name + " " + std::to_string(f.remaining);
        if (f.code >= 0) {
            char code[16];
            std::snprintf(code, sizeof code, " code=%X", static_cast<unsigned>(f.code));
            line += code;
        }
        out.push_back(line);
    }
    return out;
}

} // namespace emu
