#pragma once

#include <string>

namespace Rvk10::FiscalPrinter::Remote {

// The C entry name a device operation travels under to a remote driver: "librvk_" and the
// operation's words in lower case joined by "_" ("printPictureByNumber" ->
// "librvk_print_picture_by_number", a run of capitals is one word: "initMGM" ->
// "librvk_init_mgm"), except for the operations whose entry is named otherwise.
std::string remoteMethodName(const char *operation);

}
