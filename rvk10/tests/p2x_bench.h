#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fiscal_printer/settings.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_register.h"
#include "services/journal.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/string_property.h"

namespace P2x {

// A test with a documents journal of its own: `settings` keep it in a temporary folder that is
// removed after the test.
class JournalTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p2x-journal-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_folder = pattern;
        settings.UseDocumentsJournal = true;
        settings.DocumentsJournalPath = (std::filesystem::path(m_folder) / "journal.db").wstring();
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The journal of `settings`, opened anew.
    std::unique_ptr<Rvk10::FiscalPrinter::Journal::IJournal> journal() const
    {
        return std::unique_ptr<Rvk10::FiscalPrinter::Journal::IJournal>(
            Rvk10::FiscalPrinter::Journal::IJournal::get(settings));
    }

    Rvk10::FiscalPrinter::Settings settings;

private:
    std::string m_folder;
};

// A device of type D (constructed from settings and the port) on a scripted register that
// answers commands from a table: command text → its answers in turn, the last one repeated;
// the mode query answers 55 00 00 and an unknown command 55 00.
template <class D>
struct Bench {
    explicit Bench(Rvk10::FiscalPrinter::Settings settings = Rvk10::FiscalPrinter::Settings())
    {
        port = new ScriptedPort();
        device = std::make_unique<D>(settings, port);
        port->open();
        link = std::make_unique<Register>(port);
        link->answerCommands([this](const Bytes &command) {
            std::lock_guard<std::mutex> guard(mutex);
            auto found = answers.find(command);
            if (found != answers.end() && !found->second.empty()) {
                Bytes answer = found->second.front();
                if (found->second.size() > 1)
                    found->second.erase(found->second.begin());
                return answer;
            }
            return command == hex("45") ? hex("55 00 00") : hex("55 00");
        });
    }
    ~Bench() { device.reset(); }
    void on(const char *command, std::vector<const char *> replies)
    {
        std::lock_guard<std::mutex> guard(mutex);
        for (const char *reply : replies)
            answers[hex(command)].push_back(hex(reply));
    }
    std::vector<Bytes> commands() { return link->commands(); }
    // The commands, in order, but those `skip` passes over.
    std::vector<Bytes> commandsBut(const std::function<bool(const Bytes &)> &skip)
    {
        std::vector<Bytes> kept;
        for (const Bytes &command : commands())
            if (!skip(command))
                kept.push_back(command);
        return kept;
    }

    std::mutex mutex;
    std::map<Bytes, std::vector<Bytes>> answers;
    ScriptedPort *port;
    std::unique_ptr<D> device;
    std::unique_ptr<Register> link;
};

// A mode read (45h), the exit from a mode (48h) or the entry into one (56h, mode and password).
inline bool isModeCommand(const Bytes &command)
{
    return command == hex("45") || command == hex("48") || (command.size() == 6 && command[0] == 0x56);
}

// The driver error code a call ends with; 0 when it returns.
inline int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Rvk10::Utils::Exception &e) {
        return e.code();
    }
    return 0;
}

// A device with short report waits whose journal writes are recorded.
class Device : public Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter {
public:
    Device(const Rvk10::FiscalPrinter::Settings &settings, ScriptedPort *port)
        : OrbekFiscalPrinter(nullptr, settings, port, timings())
    {
    }
    std::vector<int> journalWrites;

protected:
    void writeLastFiscalDocumentToJournalIgnoreError(int kind) override { journalWrites.push_back(kind); }

private:
    static Rvk10::FiscalPrinter::Orbek::Orbek25Timings timings()
    {
        auto t = fastTimings();
        t.defaultAnswerMs = 300;
        t.busyRepeatPauseMs = 1;
        t.reportPollPauseMs = 1;
        t.reportPollMs = 100;
        t.reportWaitCapMs = 300;
        t.rebootPauseMs = 1;
        t.rebootWaitMs = 300;
        t.rebootPollPauseMs = 1;
        t.fnRetryPauseMs = 1;
        return t;
    }
};

using DeviceBench = Bench<Device>;

// An output list that frees what it holds.
struct Outputs : Rvk10::Utils::Properties {
    ~Outputs() { reset(); }
};

// The outputs as "id=value;" in their order (booleans as true / false).
inline std::wstring outputsOf(const Rvk10::Utils::Properties &output)
{
    std::wstring text;
    for (const Rvk10::Utils::Property *p : output) {
        text += std::to_wstring(p->id()) + L"=";
        text += p->type() == Rvk10::Utils::Property::Bool ? (p->asBool() ? L"true" : L"false") : p->asString();
        text += L";";
    }
    return text;
}

inline std::wstring out(int id, const std::wstring &value)
{
    return std::to_wstring(id) + L"=" + value + L";";
}

// A parameter list that frees what it holds.
struct Params {
    Rvk10::Utils::Properties list;
    ~Params() { list.reset(); }
    Params &integer(int id, std::uint32_t value)
    {
        list.push_back(new Rvk10::Utils::IntegerProperty(id, value));
        return *this;
    }
    Params &text(int id, const std::wstring &value)
    {
        list.push_back(new Rvk10::Utils::StringProperty(id, value));
        return *this;
    }
};

}
