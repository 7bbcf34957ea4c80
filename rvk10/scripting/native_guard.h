#pragma once

#include <duktape.h>
#include <exception>

#include "utils/encodings.h"
#include "utils/exception.h"

namespace Rvk10::Scripts {

// Runs the body of a native function; a driver or standard exception escaping it becomes a
// script error (the engine's own throws pass through untouched).
template<typename Body>
duk_ret_t guardedNative(duk_context *ctx, Body body)
{
    try {
        return body();
    } catch (const Utils::Exception &e) {
        const std::string text = Utils::Encodings::to_char(e.description(), Utils::Encodings::UTF8);
        duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", text.empty() ? e.what() : text.c_str());
    } catch (const std::exception &e) {
        duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", e.what());
    }
    return duk_throw(ctx);
}

}
