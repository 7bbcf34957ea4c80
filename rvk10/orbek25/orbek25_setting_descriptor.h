#pragma once

namespace Rvk10::FiscalPrinter::Orbek {

// One numbered device setting of a protocol 2.x register: where it lives in the settings
// tables and how its bytes translate. An array of them ends with a negative number.
struct Orbek25SettingDescriptor {
    // A driver value and the register's value for it; a list ends with driver value -1.
    struct Translation {
        int driverValue;
        int deviceValue;
        const wchar_t *label;
    };

    int number;
    const wchar_t *name;
    // "table:row:field", decimal.
    const char *address;
    int type;
    int firstBit;
    int lastBit;
    const char *kind;
    // Applies only when its first entry has a label; may be null.
    const Translation *translations;
};

}
