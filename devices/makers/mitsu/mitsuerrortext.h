#pragma once

#include <QString>

namespace Mitsu {

// The text of a Mitsu register's error number (the attribute No of an error
// answer), translatable in the context "QObject"; "Неизвестная ошибка" for
// numbers the register does not define.
QString errorText(int code);

} // namespace Mitsu
