/*
 * Finds the source of a module that a script requires, and installs the require function that
 * compiles and runs it. modSearch tries the uploaded modules first, then the built-in ones, then
 * the scripts folder. Uploaded texts are shared by the whole process under one mutex, with a
 * generation number that tells engines when they changed. Uploaded modules and those of the folder
 * also leave a mark in the engine's heap, which hasForeignCode reads.
 */
#include "scripting/module_search.h"

#include <fstream>
#include <map>
#include <mutex>

#include "fiscal_printer/fiscal_printer.h"
#include "scripting/builtin_scripts.h"
#include "scripting/compiled_scripts.h"
#include "scripting/rvk_object.h"
#include "utils/encodings.h"
#include "utils/logger.h"

namespace Rvk10::Scripts {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

// The mutex guards both the texts and the generation, so they change together.
struct UploadedModules {
    std::mutex mutex;
    std::map<std::string, std::string> texts;
    unsigned long generation = 0;
};

// A hidden symbol in the heap stash, a place script code cannot reach by ordinary property access.
const char *const FOREIGN_CODE_KEY = DUK_HIDDEN_SYMBOL("foreignCode");

UploadedModules &uploaded()
{
    static UploadedModules modules;
    return modules;
}

const char *const TAG = FiscalPrinter::FiscalPrinter::TAG;

// The module loader of the engine: a CommonJS require over Duktape.modSearch, with the module
// cache Duktape.modLoaded.
const char *const LOADER = R"JS((function (global) {
    var loaded = {};
    Duktape.modLoaded = loaded;
    function load(id) {
        if (typeof id !== 'string')
            throw new TypeError('require: идентификатор модуля должен быть строкой');
        if (Object.prototype.hasOwnProperty.call(loaded, id))
            return loaded[id].exports;
        var exports = {};
        var module = { id: id, exports: exports };
        var localRequire = function (other) { return load(other); };
        localRequire.id = id;
        loaded[id] = module;
        try {
            var source = Duktape.modSearch(id, localRequire, exports, module);
            if (typeof source === 'string') {
                var body = Duktape.compileModule(source);
                body.call(exports, localRequire, exports, module);
            }
        } catch (e) {
            delete loaded[id];
            throw e;
        }
        return module.exports;
    }
    global.require = load;
})(this);
)JS";

}

void uploadLibraryModule(const std::wstring &name, const std::string &text)
{
    auto &modules = uploaded();
    std::lock_guard<std::mutex> lock(modules.mutex);
    std::string &stored = modules.texts[to_char(name, UTF8)];
    // Only a real change raises the generation: uploading the text "a" twice under a new name
    // raises it once. An empty text under a new name equals the fresh entry and does not count.
    if (stored != text) {
        stored = text;
        ++modules.generation;
    }
}

unsigned long libraryModulesGeneration()
{
    auto &modules = uploaded();
    std::lock_guard<std::mutex> lock(modules.mutex);
    return modules.generation;
}

void markForeignCode(duk_context *ctx)
{
    duk_push_heap_stash(ctx);
    duk_push_true(ctx);
    // Storing takes the value off the stack and the pop below removes the stash, so callers find
    // their stack unchanged.
    duk_put_prop_string(ctx, -2, FOREIGN_CODE_KEY);
    duk_pop(ctx);
}

bool hasForeignCode(duk_context *ctx)
{
    duk_push_heap_stash(ctx);
    const bool marked = duk_get_prop_string(ctx, -1, FOREIGN_CODE_KEY) && duk_to_boolean(ctx, -1);
    // The lookup pushes a value even when the key is missing (undefined then), so two values have
    // to go in either case.
    duk_pop_2(ctx);
    return marked;
}

std::string uploadedLibraryModule(const std::string &name)
{
    auto &modules = uploaded();
    std::lock_guard<std::mutex> lock(modules.mutex);
    const auto found = modules.texts.find(name);
    // Returns a copy made under the lock, so a later upload cannot change it. An empty text means
    // the same as no upload.
    return found == modules.texts.end() ? std::string() : found->second;
}

bool isValidScriptName(const std::string &name)
{
    if (name.empty())
        return false;
    // Dots and slashes are refused, which keeps a module name a single file name inside the
    // folder: "my-lib_2" passes, "a.js" and "../a" do not.
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                             || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// Gives false and leaves the text alone when the file cannot be opened. Each line gets a newline
// back, so "a" without a final one is read as "a" with it.
bool readScriptFile(const std::string &path, std::string &text)
{
    std::ifstream file(path);
    if (!file.is_open())
        return false;
    text.clear();
    std::string line;
    while (std::getline(file, line))
        text += line + "\n";
    return true;
}

// Returning 0 hands undefined to the loader, which then runs no body: require gives an empty
// exports object instead of throwing, and the module stays in the cache that way.
duk_ret_t modSearch(duk_context *ctx)
{
    const std::string id = duk_require_string(ctx, 0);
    const std::wstring wideId = to_wchar(id, UTF8);
    Logger *log = Logger::instance();
    const std::string upload = uploadedLibraryModule(id);
    // Being first, an upload replaces a built-in module of the same name, and it still counts as
    // foreign code.
    if (!upload.empty()) {
        markForeignCode(ctx);
        duk_push_lstring(ctx, upload.data(), upload.size());
        return 1;
    }
    // A name with this prefix never goes on to the scripts folder, even when no built-in module
    // has it.
    if (id.rfind("rvk10_", 0) == 0) {
        log->info(TAG, L"Запрос на подключение встроенной библиотеки [%ls]", wideId.c_str());
        const std::string builtin = getInternalLibScript(id);
        if (!builtin.empty()) {
            duk_push_lstring(ctx, builtin.data(), builtin.size());
            return 1;
        }
        log->error(TAG, L"Не удалось загрузить модуль [%ls]", wideId.c_str());
        return 0;
    }
    log->info(TAG, L"Запрос на подключение внешней библиотеки [%ls]", wideId.c_str());
    if (!isValidScriptName(id)) {
        log->error(TAG, L"Не удалось загрузить модуль [%ls]", wideId.c_str());
        return 0;
    }
    // User modules come only from the scripts folder the integrator set, never from the
    // working folder.
    const std::string folder = rvkScriptsPath(ctx);
    if (folder.empty()) {
        log->error(TAG, L"Не удалось загрузить модуль [%ls]", wideId.c_str());
        return 0;
    }
    const std::string path = folder + "/" + id + ".js";
    std::string body;
    // The mark is set before the file is read, so it stays even when reading fails.
    markForeignCode(ctx);
    if (!readScriptFile(path, body)) {
        log->error(TAG, L"Не удалось загрузить модуль [%ls]", to_wchar(path, UTF8).c_str());
        return 0;
    }
    duk_push_lstring(ctx, body.data(), body.size());
    return 1;
}

// Duktape.compileModule(source): the function (require, exports, module) whose body is the
// module's text.
static duk_ret_t compileModule(duk_context *ctx)
{
    duk_size_t size = 0;
    const char *source = duk_require_lstring(ctx, 0, &size);
    // The newline before the closing brace ends a line comment on the module's last line, which
    // would otherwise swallow the brace. Nothing is added before the first line but the header, so
    // line numbers match the module's own.
    const std::string text = "function (require, exports, module) {" + std::string(source, size) + "\n}";
    if (pushCompiled(ctx, text, DUK_COMPILE_FUNCTION) != 0)
        return duk_throw(ctx);
    return 1;
}

void installModuleLoader(duk_context *ctx)
{
    // The loader looks up modSearch and compileModule at each require, so they may be added after
    // it. It caches a module before running it, which gives modules that require each other the
    // exports made so far, and drops it again if it throws.
    duk_eval_string_noresult(ctx, LOADER);
    duk_get_global_string(ctx, "Duktape");
    duk_push_c_function(ctx, modSearch, 4);
    duk_put_prop_string(ctx, -2, "modSearch");
    duk_push_c_function(ctx, compileModule, 1);
    duk_put_prop_string(ctx, -2, "compileModule");
    duk_pop(ctx);
}

}
