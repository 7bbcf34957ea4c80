// What the register emulators (tools/rvk10-emulator, tools/oxdrvjson-emulator)
// keep of every fiscal document they make, as their control ports list them
// ("documents": one line "DOC <compact JSON>" each, oldest first, then
// "COUNT <n>"), and the restart a test orders at the command that closes the
// next receipt ("fault reboot before-close|after-close [once]"). Standard C++
// only; the Python counterparts keep the same in fiscaldocuments.py.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FiscalMemory {
public:
    // One fiscal document: its type as the listing names it ("sell", "sellReturn",
    // "sellCorrection", "sellReturnCorrection", "openShift", "closeShift", "cashIn",
    // "cashOut", "other"), its total in kopecks (receipts and cash documents, else
    // 0), its fiscal sign as printed, its shift and its receipt number in the shift
    // (0 for other documents).
    struct Document {
        uint32_t number = 0;
        std::string type;
        int64_t total = 0;
        std::string sign;
        uint32_t shift = 0;
        uint32_t receipt = 0;
    };

    void add(Document document) { made.push_back(std::move(document)); }
    // The lines of "documents", the count line last (the control's "OK" is the caller's).
    std::vector<std::string> lines() const;

    // The arguments after "fault reboot" (before-close|after-close [once]); the
    // usage text when they are not that.
    std::optional<std::string> arm(const std::vector<std::string>& args);
    void disarm() { armed = Moment::None; }
    // Whether the register restarts now, at this moment of a receipt-closing
    // command (a fault given "once" is then spent).
    bool rebootsBeforeClose() { return fires(Moment::BeforeClose); }
    bool rebootsAfterClose() { return fires(Moment::AfterClose); }

private:
    enum class Moment { None, BeforeClose, AfterClose };
    bool fires(Moment moment);

    std::vector<Document> made;  // every one since start, oldest first
    Moment armed = Moment::None;
    bool once = false;
};
