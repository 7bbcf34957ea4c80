#pragma once

#include <duktape.h>
#include <string>

namespace Rvk10::Scripts {

// The modules uploaded through any handle of the process (module name to UTF-8 text): every
// script context adds its handle's modules; nothing removes them.
void uploadLibraryModule(const std::wstring &name, const std::string &text);
std::string uploadedLibraryModule(const std::string &name);
// Counts the changes of the uploaded modules, so that an engine that loaded modules before a
// change knows its cache is stale.
unsigned long libraryModulesGeneration();

// Whether an engine ran code that is not one of the built-in scripts (an uploaded or user
// module, an uploaded or user script): such an engine serves no further request.
void markForeignCode(duk_context *ctx);
bool hasForeignCode(duk_context *ctx);

// Duktape.modSearch(id, require, exports, module): the text of a module, uploaded, built in
// (ids beginning with "rvk10_") or read from the scripts folder; no value when there is none.
duk_ret_t modSearch(duk_context *ctx);

// Installs the global require and Duktape.modSearch in an engine.
void installModuleLoader(duk_context *ctx);

// Whether a task type, script id or module id may become part of a file name: letters,
// digits, "_" and "-" only.
bool isValidScriptName(const std::string &name);

// The lines of a file, each followed by "\n"; false when it does not open.
bool readScriptFile(const std::string &path, std::string &text);

}
