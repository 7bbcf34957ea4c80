// The built-in answer table of the emulated register (device-table.txt, compiled in).
#pragma once

extern const char* const DEVICE_TABLE;
