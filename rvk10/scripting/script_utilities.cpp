#include "scripting/script_utilities.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "scripting/rvk_object.h"
#include "scripting/script_limits.h"
#include "utils/time_utils.h"

namespace Rvk10::Scripts {

namespace {

const char *const NATIVE_KEY = DUK_HIDDEN_SYMBOL("native");

// Defines key = the value on top of the stack as a writable, not enumerable property.
void defineQuiet(duk_context *ctx, duk_idx_t object, const char *key)
{
    duk_push_string(ctx, key);
    duk_insert(ctx, -2);
    duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE
                                  | DUK_DEFPROP_SET_CONFIGURABLE);
}

duk_ret_t resultConstructor(duk_context *ctx)
{
    if (!duk_is_constructor_call(ctx))
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "Result: конструктор вызывается только с new");
    duk_require_number(ctx, 0);
    duk_require_string(ctx, 1);
    const bool isError = duk_get_int(ctx, 0) != 0;
    // Made for nearly every driver call of a script: the keys are literals, which the engine
    // looks up without hashing them again.
    duk_push_this(ctx);
    duk_dup(ctx, 0);
    duk_put_prop_literal(ctx, -2, "error");
    duk_push_boolean(ctx, isError);
    duk_put_prop_literal(ctx, -2, "isError");
    duk_dup(ctx, 1);
    duk_put_prop_literal(ctx, -2, "errorDescription");
    duk_dup(ctx, 2);
    duk_put_prop_literal(ctx, -2, "result");
    duk_dup(ctx, 3);
    duk_put_prop_literal(ctx, -2, "events");
    return 0;
}

duk_ret_t toUInt32(duk_context *ctx)
{
    duk_push_number(ctx, duk_to_uint32(ctx, 0));
    return 1;
}

duk_ret_t toUInt16(duk_context *ctx)
{
    duk_push_number(ctx, duk_to_uint16(ctx, 0));
    return 1;
}

duk_ret_t sleepNative(duk_context *ctx)
{
    const double ms = duk_require_number(ctx, 0);
    Utils::TimeUtils::notePause();
    if (!(ms > 0))
        return 0;
    const double capped = std::fmin(ms, 86400000.0);
    // The heap's limits end the pause at a close of the handle or at the time by the clock; the
    // script then ends at its next instruction.
    duk_memory_functions functions{};
    duk_get_memory_functions(ctx, &functions);
    const auto *host = static_cast<const RvkHost *>(functions.udata);
    if (host && host->limits) {
        if (!host->limits->pause(capped))
            return duk_error(ctx, DUK_ERR_RANGE_ERROR, "sleep ended: the script's time is up");
        return 0;
    }
    timespec rest{static_cast<time_t>(capped / 1000), static_cast<long>(std::fmod(capped, 1000.0) * 1000000)};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
    return 0;
}

FILE *fileOf(duk_context *ctx, duk_idx_t idx)
{
    if (!duk_is_object(ctx, idx))
        return nullptr;
    duk_get_prop_string(ctx, idx, NATIVE_KEY);
    FILE *file = static_cast<FILE *>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return file;
}

// The open file of the File at idx; without one, null is pushed as the answer.
FILE *fileOrNull(duk_context *ctx, duk_idx_t idx)
{
    FILE *file = fileOf(ctx, idx);
    if (!file)
        duk_push_null(ctx);
    return file;
}

// Forgets the handle of a closed file, so that nothing reads or writes through it again.
void forgetFile(duk_context *ctx, duk_idx_t idx)
{
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, idx, NATIVE_KEY);
}

// A File that goes unreachable with its file still open (a script that returns or fails
// before FileClose) closes it: what was written reaches the file, and the descriptor is freed.
duk_ret_t fileFinalizer(duk_context *ctx)
{
    if (FILE *file = fileOf(ctx, 0)) {
        forgetFile(ctx, 0);
        std::fclose(file);
    }
    return 0;
}

duk_ret_t fileConstructor(duk_context *ctx)
{
    if (!duk_is_constructor_call(ctx))
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "File: конструктор вызывается только с new");
    void *handle = duk_require_pointer(ctx, 0);
    duk_require_string(ctx, 1);
    duk_push_this(ctx);
    duk_push_pointer(ctx, handle);
    duk_put_prop_string(ctx, -2, NATIVE_KEY);
    duk_push_c_function(ctx, fileFinalizer, 2);
    duk_set_finalizer(ctx, -2);
    duk_push_boolean(ctx, handle != nullptr);
    duk_put_prop_string(ctx, -2, "isValid");
    duk_dup(ctx, 1);
    duk_put_prop_string(ctx, -2, "fileName");
    return 0;
}

duk_ret_t fileOpen(duk_context *ctx)
{
    const char *path = duk_require_string(ctx, 0);
    const char *mode = duk_require_string(ctx, 1);
    FILE *file = std::fopen(path, mode);
    duk_get_global_string(ctx, "File");
    duk_push_pointer(ctx, file);
    duk_dup(ctx, 0);
    duk_new(ctx, 2);
    return 1;
}

duk_ret_t fileClose(duk_context *ctx)
{
    FILE *file = fileOf(ctx, 0);
    if (!file) {
        duk_push_int(ctx, -1);
        return 1;
    }
    forgetFile(ctx, 0);
    duk_push_int(ctx, std::fclose(file) == 0 ? 0 : -1);
    return 1;
}

duk_ret_t fileWrite(duk_context *ctx)
{
    const char *text = duk_require_string(ctx, 1);
    FILE *file = fileOf(ctx, 0);
    duk_push_int(ctx, file && std::fputs(text, file) >= 0 ? 0 : -1);
    return 1;
}

duk_ret_t fileReadLine(duk_context *ctx)
{
    FILE *file = fileOrNull(ctx, 0);
    if (!file)
        return 1;
    std::string line;
    char piece[32];
    while (std::fgets(piece, sizeof(piece), file)) {
        line += piece;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    if (line.empty()) {
        duk_push_null(ctx);
        return 1;
    }
    if (line.back() == '\n')
        line.pop_back();
    duk_push_lstring(ctx, line.data(), line.size());
    return 1;
}

duk_ret_t fileReadAll(duk_context *ctx)
{
    FILE *file = fileOrNull(ctx, 0);
    if (!file)
        return 1;
    std::rewind(file);
    std::string content;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        content.push_back(static_cast<char>(c));
    if (std::ferror(file)) {
        duk_push_null(ctx);
        return 1;
    }
    duk_push_string(ctx, content.c_str());
    return 1;
}

duk_ret_t removeFile(duk_context *ctx)
{
    duk_push_int(ctx, std::remove(duk_require_string(ctx, 0)) == 0 ? 0 : -1);
    return 1;
}

duk_ret_t renameFile(duk_context *ctx)
{
    const char *from = duk_require_string(ctx, 0);
    const char *to = duk_require_string(ctx, 1);
    duk_push_int(ctx, std::rename(from, to) == 0 ? 0 : -1);
    return 1;
}

void defineGlobal(duk_context *ctx, const char *name, duk_c_function function, duk_idx_t arguments)
{
    duk_push_c_function(ctx, function, arguments);
    duk_put_global_string(ctx, name);
}

}

void createResultObject(duk_context *ctx)
{
    duk_push_c_function(ctx, resultConstructor, 4);
    duk_push_object(ctx);
    const duk_idx_t prototype = duk_get_top_index(ctx);
    duk_push_int(ctx, 0);
    defineQuiet(ctx, prototype, "error");
    duk_push_string(ctx, "");
    defineQuiet(ctx, prototype, "errorDescription");
    duk_push_false(ctx);
    defineQuiet(ctx, prototype, "isError");
    duk_push_object(ctx);
    defineQuiet(ctx, prototype, "result");
    duk_push_object(ctx);
    defineQuiet(ctx, prototype, "events");
    duk_put_prop_string(ctx, -2, "prototype");
    duk_put_global_string(ctx, "Result");
}

bool isResult(duk_context *ctx, duk_idx_t idx)
{
    idx = duk_normalize_index(ctx, idx);
    if (!duk_is_object(ctx, idx))
        return false;
    duk_get_global_literal(ctx, "Result");
    const bool result = duk_is_function(ctx, -1) && duk_instanceof(ctx, idx, -1);
    duk_pop(ctx);
    return result;
}

void createUtils(duk_context *ctx)
{
    defineGlobal(ctx, "ToUInt32", toUInt32, 1);
    defineGlobal(ctx, "ToUInt16", toUInt16, 1);
    defineGlobal(ctx, "sleep", sleepNative, 1);
}

void createFileRoutine(duk_context *ctx)
{
    duk_push_c_function(ctx, fileConstructor, 2);
    duk_push_object(ctx);
    const duk_idx_t prototype = duk_get_top_index(ctx);
    duk_push_pointer(ctx, nullptr);
    defineQuiet(ctx, prototype, NATIVE_KEY);
    duk_push_true(ctx);
    defineQuiet(ctx, prototype, "isValid");
    duk_push_string(ctx, "");
    defineQuiet(ctx, prototype, "fileName");
    duk_put_prop_string(ctx, -2, "prototype");
    duk_put_global_string(ctx, "File");
    defineGlobal(ctx, "RemoveFile", removeFile, 1);
    defineGlobal(ctx, "RenameFile", renameFile, 2);
    defineGlobal(ctx, "FileOpen", fileOpen, 2);
    defineGlobal(ctx, "FileClose", fileClose, 1);
    defineGlobal(ctx, "FileWrite", fileWrite, 2);
    defineGlobal(ctx, "FileReadLine", fileReadLine, 1);
    defineGlobal(ctx, "FileReadAll", fileReadAll, 1);
}

}
