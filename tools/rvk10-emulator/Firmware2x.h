// Firmware of the protocol 2.x register: the update command family (ECh):
// readiness, the configuration update mode with its register write-backs and
// settings reads, the block transfer (count, blocks by index, the check) and
// the restart after it (CEh 00h); the running image read back (9Ch 01h, 84h);
// the counter registers an update saves and restores. Faults: a block asked
// for again, an image that fails its check.
#pragma once

#include "Bytes.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class Firmware2x {
public:
    // What a command answers: the register's error code and data; an extended
    // error (EEh) carries the information word and its detail bytes for register 55.
    struct Outcome {
        uint8_t error = 0;
        Bytes data;
        uint16_t extraWord = 0;
        Bytes extraDetail;
    };

    Firmware2x();

    // ECh commands; 9Ch 01h and 84h (in mode 4); nothing for other commands.
    std::optional<Outcome> command(const Bytes& command, int mode);
    // CEh 00h: the register restarts into a checked image; true when it did (its counters start from the factory's).
    bool restarted();
    bool updateMode() const { return configuring; }

    // The counter registers kept here (40, 56, 57, 58): their value, or nothing.
    std::optional<Bytes> registerValue(int number, int p1, int p2) const;

    // firmware (in protocol 2), p2x repeat-block N | p2x bad-firmware; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults();

    static constexpr size_t MAX_BLOCK = 236;  // bytes of a block, FDh and FEh counted twice
    static constexpr size_t READ_BLOCK = 200; // bytes of the image a read answers

private:
    static Outcome repeat(int block);
    static Outcome failed(uint8_t error);
    void factoryRegisters();

    bool configuring = false;
    int blockCount = 0;
    std::vector<Bytes> blocks;       // received so far, in order
    bool checked = false;
    bool ended = false;
    Bytes installed;                 // the image the register runs
    size_t readAt = 0;
    bool reading = false;
    int reboots = 0;
    std::map<std::tuple<int, int, int>, Bytes> registers;
    int repeatAfter = -1;            // the next block past this index is answered "repeat block N"
    bool badFirmware = false;        // the check fails
};
