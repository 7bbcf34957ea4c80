#pragma once

#include <QString>

// One terminal of the point, an entry of the "point-terminal-config" section.
struct PointTerminal {
    int terminal_user_id = -1;
    QString type;
    QString name;
};
