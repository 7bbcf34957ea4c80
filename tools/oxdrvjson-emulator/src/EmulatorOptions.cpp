/*
 * Turns the command line into the fields of EmulatorOptions and holds the help text. parse() walks
 * the words once, checks each value as it is read and stops at the first error, with a message for
 * the user. Fields whose switch is absent keep the values they had. What depends on several
 * switches together is checked after the walk, so their order does not matter.
 */
#include "EmulatorOptions.h"

#include "Bytes.h"

#include <cstdlib>
#include <string_view>

namespace emu {

// Written by hand apart from parse(), so a switch added or changed there has to be changed here
// too.
std::string EmulatorOptions::usage()
{
    return "usage: oxdrvjson-emulator [switches]\n"
           "  --transport tcp|tls|pty   --port N   --bind ADDR (loopback only)\n"
           "  --cert FILE --key FILE    (tls)      --pty-path PATH (use an existing terminal)\n"
           "  --framing auto|v1|v2      --plain-transfer\n"
           "  --control-port N          --log FILE|-   --record FILE   --quiet   --fault SPEC (repeatable)\n"
           "  --v1-repeat-ms N  --v1-repeats N  --byte-timeout-ms N\n"
           "  --operator-password N  --admin-password N  --model N  --flags HEX  --max-cmd-length N\n"
           "  --no-model-params  --ffd 1.05|1.2  --add-taxes  --print-polls N  --session open|closed\n"
           "  --ofd-host H  --ofd-port N  --ofd-timeout S  --ofd-block N\n"
           "  --serial N  --fs-number TEXT  --inn TEXT  --rnm TEXT  --clock-offset S  --fw-date D.M.Y\n";
}

// A repeated switch overrides its earlier value, except --fault, which adds to a list. After a
// false return, the fields set before the error keep their new values. --help does not end the
// walk, so a later bad switch still gives an error.
bool EmulatorOptions::parse(int argc, char** argv, std::string& error, bool& help)
{
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value, so the loop goes on with the next switch. The next word is taken
        // as it stands, even with a leading dash, which is what lets "--log -" work.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Writes to out only after the number has passed. max must fit the type of out, or the
        // cast would cut the value: with max 255, "255" is stored, while "256" is refused and
        // leaves out unchanged.
        auto number = [&](auto& out, uint64_t max) {
            std::string v;
            uint64_t n = 0;
            if (!value(v))
                return false;
            if (!parseNumber(v, n) || n > max) {
                error = a + ": bad number " + v;
                return false;
            }
            out = static_cast<std::remove_reference_t<decltype(out)>>(n);
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--transport") {
            ok = value(v);
            if (ok && v == "tcp")
                transport = Transport::Tcp;
            else if (ok && v == "tls")
                transport = Transport::Tls;
            else if (ok && v == "pty")
                transport = Transport::Pty;
            else if (ok) {
                error = "unknown transport " + v;
                ok = false;
            }
        } else if (a == "--bind") {
            ok = value(bind);
            if (ok && bind.rfind("127.", 0) != 0 && bind != "::1" && bind != "localhost") {
                error = "--bind takes a loopback address only";
                ok = false;
            }
        } else if (a == "--port") {
            ok = number(port, 65535);
        } else if (a == "--cert") {
            ok = value(certFile);
        } else if (a == "--key") {
            ok = value(keyFile);
        } else if (a == "--pty-path") {
            ok = value(ptyPath);
        } else if (a == "--framing") {
            ok = value(v);
            if (ok && v == "auto")
                framing = Framing::Auto;
            else if (ok && v == "v1")
                framing = Framing::V1;
            else if (ok && v == "v2")
                framing = Framing::V2;
            else if (ok) {
                error = "unknown framing " + v;
                ok = false;
            }
        } else if (a == "--plain-transfer") {
            plainTransfer = true;
        } else if (a == "--control-port") {
            ok = number(controlPort, 65535);
        } else if (a == "--log") {
            ok = value(logFile);
        } else if (a == "--record") {
            ok = value(recordFile);
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--fault") {
            ok = value(v);
            if (ok)
                faults.push_back(v);
        } else if (a == "--v1-repeat-ms") {
            ok = number(v1RepeatMs, 600000);
        } else if (a == "--v1-repeats") {
            ok = number(v1Repeats, 100);
        } else if (a == "--byte-timeout-ms") {
            ok = number(byteTimeoutMs, 600000);
        } else if (a == "--operator-password") {
            ok = number(operatorPassword, 99999999);
        } else if (a == "--admin-password") {
            ok = number(adminPassword, 99999999);
        } else if (a == "--model") {
            ok = number(model, 255);
        } else if (a == "--flags") {
            ok = value(v);
            // The digits may come with or without 0x; the prefix is added when absent so that
            // parseNumber reads them as hexadecimal. Both "1F" and "0x1F" give 31.
            if (ok && !parseNumber(v.rfind("0x", 0) == 0 ? v : "0x" + v, modelFlags)) {
                error = "--flags takes a hexadecimal number";
                ok = false;
            }
        } else if (a == "--max-cmd-length") {
            ok = number(maxCmdLength, 65535);
        } else if (a == "--no-model-params") {
            noModelParams = true;
        } else if (a == "--ffd") {
            ok = value(v);
            // Both spellings are tested first, so that an unknown version is an error and not
            // silently taken as 1.05.
            if (ok && (v == "1.2" || v == "1.05"))
                ffd12 = v == "1.2";
            else if (ok) {
                error = "--ffd takes 1.05 or 1.2";
                ok = false;
            }
        } else if (a == "--add-taxes") {
            addTaxes = true;
        } else if (a == "--print-polls") {
            ok = number(printPolls, 1000000);
        } else if (a == "--session") {
            ok = value(v);
            if (ok && (v == "open" || v == "closed"))
                sessionOpen = v == "open";
            else if (ok) {
                error = "--session takes open or closed";
                ok = false;
            }
        } else if (a == "--ofd-host") {
            ok = value(ofdHost);
        } else if (a == "--ofd-port") {
            ok = number(ofdPort, 65535);
        } else if (a == "--ofd-timeout") {
            ok = number(ofdTimeoutS, 65535);
        } else if (a == "--ofd-block") {
            ok = number(ofdBlock, 255);
            // number() has an upper limit only, so zero needs its own test.
            if (ok && ofdBlock == 0) {
                error = "--ofd-block must be at least 1";
                ok = false;
            }
        } else if (a == "--serial") {
            // The limit is the largest number that fits six bytes.
            ok = number(serialNumber, 0xFFFFFFFFFFFFull);
        } else if (a == "--fs-number") {
            ok = value(fsNumber);
        } else if (a == "--inn") {
            ok = value(inn);
        } else if (a == "--rnm") {
            ok = value(rnm);
        } else if (a == "--clock-offset") {
            ok = value(v);
            if (ok) {
                char* end = nullptr;
                clockOffsetS = std::strtoll(v.c_str(), &end, 10);
                // strtoll stops at the first character it cannot use, so "12x" leaves end at the x
                // and is refused. An empty value leaves end at the closing zero and would pass as
                // 0, hence the separate test. A sign is accepted: "-3600" gives an offset of minus
                // one hour.
                if (v.empty() || *end) {
                    error = "--clock-offset takes seconds";
                    ok = false;
                }
            }
        } else if (a == "--fw-date") {
            // Three bytes 0..255 taken as they are: no calendar check, so that tests can send
            // dates no register sends (255.255.255).
            ok = value(v);
            // The parts are views into v, so v must not change until they have been parsed.
            std::vector<std::string_view> parts;
            // Starts with ok so that a missing value skips the split. "1.2.3" is cut at positions
            // 1 and 3, and the last part runs to the end of the text.
            for (size_t at = 0; ok;) {
                size_t dot = v.find('.', at);
                parts.push_back(std::string_view(v).substr(at, dot == std::string::npos ? dot : dot - at));
                if (dot == std::string::npos)
                    break;
                at = dot + 1;
            }
            uint64_t n[3] = {};
            if (ok && (parts.size() != 3 || !parseNumber(parts[0], n[0]) || !parseNumber(parts[1], n[1])
                       || !parseNumber(parts[2], n[2]) || n[0] > 255 || n[1] > 255 || n[2] > 255)) {
                error = "--fw-date takes D.M.Y, each 0..255: " + v;
                ok = false;
            }
            if (ok)
                fwDate = {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]), static_cast<uint8_t>(n[2])};
        } else {
            error = "unknown switch " + a;
            ok = false;
        }
        if (!ok)
            return false;
    }
    // Waits for the end of the walk, since --cert and --key may come before or after --transport.
    // Only their presence is checked here; Emulator::start() loads the files.
    if (transport == Transport::Tls && (certFile.empty() || keyFile.empty())) {
        error = "--transport tls needs --cert and --key";
        return false;
    }
    return true;
}

} // namespace emu
