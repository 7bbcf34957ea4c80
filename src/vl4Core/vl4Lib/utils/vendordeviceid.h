#pragma once

#include <QString>

class QSettings;

// The identifier of this device: a UUID generated on first use and kept in the
// application's settings (key "device/vendor_id"), so it stays the same across
// runs. The "--uuid" switch of the environment service takes precedence.
QString vendorDeviceId();
// The same, kept in the given settings store.
QString vendorDeviceId(QSettings& settings);
