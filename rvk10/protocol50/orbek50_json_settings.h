#pragma once
// The numbers of the settings the driver keeps for a protocol 5.0 device on the host (the
// device's JSON settings file): the keys of the file, written as decimal text.

namespace Rvk10::FiscalPrinter::Orbek {

constexpr int SETTING_USER_PAYMENT_1 = 253; // captions of payment types 6 to 10 in use (1: yes)
constexpr int SETTING_USER_PAYMENT_2 = 254;
constexpr int SETTING_USER_PAYMENT_3 = 255;
constexpr int SETTING_USER_PAYMENT_4 = 256;
constexpr int SETTING_USER_PAYMENT_5 = 257;
constexpr int SETTING_DEFAULT_OPERATOR = 182;        // the cashier when a task names none
constexpr int SETTING_DEFAULT_OPERATOR_VATIN = 183;  // that cashier's tax number
constexpr int SETTING_USE_SECTIONS = 299;            // a position's department goes to the register
constexpr int SETTING_OPEN_DRAWER_ON_CLOSE = 9;      // the drawer opens when a receipt closes
constexpr int SETTING_NOT_OPEN_DRAWER_NONCASH = 65;  // ... but not for a receipt paid without cash
constexpr int SETTING_OPERATOR_PREFIX = 10000;       // put before the cashier's name

}
