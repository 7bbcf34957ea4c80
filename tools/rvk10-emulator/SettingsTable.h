// The built-in table of the register's settings by number (settings-table.txt, compiled in).
#pragma once

extern const char* const SETTINGS_TABLE;
