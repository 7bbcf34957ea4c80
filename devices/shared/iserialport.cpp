/*
 * Passes the parent to QObject; the port operations come from subclasses.
 */
#include "devices/shared/iserialport.h"

namespace KktPrintingShared {

ISerialPort::ISerialPort(QObject* parent) : QObject(parent) {}

} // namespace KktPrintingShared
