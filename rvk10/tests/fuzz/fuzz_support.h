#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the rvk10 harnesses share. The library works in a driver folder of its own (RVK10_HOME,
// a new temporary folder, removed when the process ends), sends no usage statistics and opens
// its handles on the stub device, so that no input reaches a register, a server or the user's
// files.
void fuzzEnvironment();

// The input as the text a caller hands the C interface: UTF-8, a byte that is no part of a
// character taken as U+FFFD.
std::wstring fuzzText(const std::uint8_t *data, std::size_t size);

// A handle opened on the stub device with small script limits, made on first use and kept.
void *fuzzHandle();
