#pragma once

#include <QDateTime>
#include <QString>

namespace Kkt {

// What a driver reads from its register while the terminal runs; never
// stored.
struct DeviceInfo
{
    int modelCode = -1;
    QString shiftStateName;
    QString firmwareVersion;
    int receiptLineLength = 0;
    int receiptLineLengthPix = 0;
    QDateTime deviceDateTime;
    QString fnFfdVersion;
    QString fnModel;
    bool fnContainsKeysUpdaterServerUri = false;
    QString fnLivePhase;
    int fnNumberOfRegistrations = -1;
    int fnRegistrationsRemaining = -1;
    bool fnCriticalError = false;
    bool fnMemoryOverflow = false;
    bool fnNeedReplacement = false;
    bool fnOfdTimeout = false;
    bool fnResourceExhausted = false;
};

} // namespace Kkt
