/* The driver library's inner C layer: driver contexts with their log
 * channel, register commands with per-context answers, and the marking-code
 * check with the national marking service (exchange client and answer
 * interpreter). Callers own every context between its make and its clear.
 * It is not part of what liboxdrvjson.so exports (liboxdrvjson.map): the
 * classic interface calls it inside the library, and the tests of the
 * library's insides through the static archive. */
#ifndef OXDRVJSON_DAPI_H
#define OXDRVJSON_DAPI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dapi_fr_context dapi_fr_context;
typedef struct dapi_crpt_exchange_context dapi_crpt_exchange_context;
typedef struct dapi_crpt_interpreter_context dapi_crpt_interpreter_context;

/* Levels of the log callback (the library logger's numbers). */
enum dapi_log_message_level {
    DAPI_LOG_TRACE = 0,
    DAPI_LOG_DEBUG = 1,
    DAPI_LOG_INFO = 2,
    DAPI_LOG_WARNING = 3,
    DAPI_LOG_ERROR = 4
};

/* Results of dapi_crpt_exchange. */
enum dapi_crpt_result {
    DAPI_CRPT_OK = 0,
    DAPI_CRPT_INVALID_ARGUMENT = 2,
    /* The answer does not fit the caller's buffer: the first `capacity` bytes
     * were copied, and the answer must not be used as a check result. */
    DAPI_CRPT_ANSWER_TOO_LARGE = 7,
    DAPI_CRPT_IO_FAILURE = 10,
    DAPI_CRPT_OTHER_FAILURE = 4096
};

typedef void (*dapi_log_callback)(void* user, int level, const char* text, size_t length);

/* Driver context: JSON configuration (may be NULL) with "user_password",
 * "admin_password" and "fs_table". */
dapi_fr_context* dapi_fr_init(const char* config, dapi_log_callback callback, void* user);
void dapi_fr_deinit(dapi_fr_context* context);

/* The register of a driver context, reached by a connection URI
 * ("tcp://127.0.0.1:7778?protocol=v2", "tls://…?ca_path=…",
 * "serial:///dev/ttyS0?baudrate=115200"). Returns 0, or the result code
 * (negative: the driver's, 1 to 255: the register's). */
int dapi_fr_connect(dapi_fr_context* context, const char* uri);
void dapi_fr_disconnect(dapi_fr_context* context);

/* Runs one register command given as a JSON object {"command": name, ...}
 * and keeps its JSON answer {"code", "message", "fields"} in the context;
 * returns the answer's length plus one. */
size_t dapi_fr_command(dapi_fr_context* context, const char* request, size_t length);
/* Copies the kept answer (NUL-terminated, cut to capacity - 1 bytes) and
 * forgets it; returns the bytes copied, terminator excluded. */
size_t dapi_fr_response(dapi_fr_context* context, char* buffer, size_t capacity);

dapi_crpt_exchange_context* dapi_crpt_ctx_make(dapi_fr_context* parent, const char* config, size_t length);
int dapi_crpt_exchange(dapi_crpt_exchange_context* context, const char* target, const char* body, size_t body_length,
                       char* answer, size_t capacity, size_t* answer_length, unsigned* http_status,
                       const long long* timeout_ms);
void dapi_crpt_ctx_clear(dapi_crpt_exchange_context* context);

dapi_crpt_interpreter_context* dapi_crpt_interpreter_ctx_make(dapi_fr_context* parent, const char* answer, size_t length);
void dapi_crpt_interpreter_ctx_clear(dapi_crpt_interpreter_context* context);
int dapi_crpt_interpreter_is_item_is_sellable(dapi_crpt_interpreter_context* context, const char* code, size_t length,
                                              long long price, long long* reason);
const char* dapi_crpt_interpreter_explain_ban_reason(dapi_crpt_interpreter_context* context, int reason);

#ifdef __cplusplus
}
#endif

#endif
