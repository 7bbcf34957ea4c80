/*
 * rvk10: the driver library of Orbek fiscal registers, C interface.
 *
 * Every function takes the opaque driver handle that librvk_create or librvk_create_with_id
 * returned (NULL or a pointer that is not a live handle is refused). Functions that act
 * return 0 on success and -1 on failure; the failure's code and description stay in the
 * handle (librvk_error_code, librvk_error_description) until the next function that resets
 * them. Texts are NUL-terminated wide strings (UTF-32 on this platform). A function that
 * copies a text into a caller's buffer copies at most size - 1 characters and a NUL and
 * returns the size that the whole text needs, its NUL included.
 */
#ifndef LIBRVK10_H
#define LIBRVK10_H

#include <wchar.h>

#include "librvk10_constants.h"

#if defined(LIBRVK_BUILDING)
#define LIBRVK_API __attribute__((visibility("default")))
#else
#define LIBRVK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connection kinds (setting Port). */
typedef enum LIBRVK_ENUM_BASE {
    LIBRVK_PORT_COM = 0,
    LIBRVK_PORT_USB = 1,
    LIBRVK_PORT_TCPIP = 2,
    LIBRVK_PORT_BLUETOOTH = 3
} librvk_port;

enum LIBRVK_ENUM_BASE {
    LIBRVK_PORT_BR_1200 = 1200,
    LIBRVK_PORT_BR_2400 = 2400,
    LIBRVK_PORT_BR_4800 = 4800,
    LIBRVK_PORT_BR_9600 = 9600,
    LIBRVK_PORT_BR_19200 = 19200,
    LIBRVK_PORT_BR_38400 = 38400,
    LIBRVK_PORT_BR_57600 = 57600,
    LIBRVK_PORT_BR_115200 = 115200,
    LIBRVK_PORT_BR_230400 = 230400,
    LIBRVK_PORT_BR_460800 = 460800,
    LIBRVK_PORT_BR_921600 = 921600,
    LIBRVK_PORT_BITS_7 = 7,
    LIBRVK_PORT_BITS_8 = 8,
    LIBRVK_PORT_PARITY_NO = 0,
    LIBRVK_PORT_PARITY_ODD = 1,
    LIBRVK_PORT_PARITY_EVEN = 2,
    LIBRVK_PORT_PARITY_MARK = 3,
    LIBRVK_PORT_PARITY_SPACE = 4,
    LIBRVK_PORT_SB_1 = 0,
    LIBRVK_PORT_SB_1_5 = 1,
    LIBRVK_PORT_SB_2 = 2,
    LIBRVK_OFD_CHANNEL_NONE = 0,
    LIBRVK_OFD_CHANNEL_USB = 1,
    LIBRVK_OFD_CHANNEL_PROTO = 2,
    LIBRVK_OFD_CHANNEL_AUTO = 2,
    LIBRVK_SILENT_REBOOT_NO = 0,
    LIBRVK_SILENT_REBOOT_AFTER_SESSION_CLOSE = 1,
    LIBRVK_SILENT_REBOOT_BEFORE_SESSION_OPEN = 2,
    LIBRVK_MERGE_RECEIPT_NO = 0,
    LIBRVK_MERGE_RECEIPT_ALL = 1,
    LIBRVK_MERGE_RECEIPT_MARK_ONLY = 2,
    LIBRVK_TIME_ZONE_DEVICE = 0,
    LIBRVK_TIME_ZONE_1 = 1,
    LIBRVK_TIME_ZONE_2 = 2,
    LIBRVK_TIME_ZONE_3 = 3,
    LIBRVK_TIME_ZONE_4 = 4,
    LIBRVK_TIME_ZONE_5 = 5,
    LIBRVK_TIME_ZONE_6 = 6,
    LIBRVK_TIME_ZONE_7 = 7,
    LIBRVK_TIME_ZONE_8 = 8,
    LIBRVK_TIME_ZONE_9 = 9,
    LIBRVK_TIME_ZONE_10 = 10,
    LIBRVK_TIME_ZONE_11 = 11
};

/* Levels of librvk_log_write. */
enum LIBRVK_ENUM_BASE {
    LIBRVK_LOG_ERROR = 0,
    LIBRVK_LOG_WARN = 1,
    LIBRVK_LOG_INFO = 2,
    LIBRVK_LOG_DEBUG = 3
};

/* Setting names: the keys of the settings JSON and the names of the single settings. */
#define LIBRVK_SETTING_LIBRARY_PATH L"LibraryPath"
#define LIBRVK_SETTING_SCRIPTS_PATH L"ScriptsPath"
#define LIBRVK_SETTING_MODEL L"Model"
#define LIBRVK_SETTING_ACCESS_PASSWORD L"AccessPassword"
#define LIBRVK_SETTING_USER_PASSWORD L"UserPassword"
#define LIBRVK_SETTING_PORT L"Port"
#define LIBRVK_SETTING_BAUDRATE L"BaudRate"
#define LIBRVK_SETTING_BITS L"Bits"
#define LIBRVK_SETTING_PARITY L"Parity"
#define LIBRVK_SETTING_STOPBITS L"StopBits"
#define LIBRVK_SETTING_IPADDRESS L"IPAddress"
#define LIBRVK_SETTING_IPPORT L"IPPort"
#define LIBRVK_SETTING_MACADDRESS L"MACAddress"
#define LIBRVK_SETTING_COM_FILE L"ComFile"
#define LIBRVK_SETTING_USB_DEVICE_PATH L"UsbDevicePath"
#define LIBRVK_SETTING_OFD_CHANNEL L"OfdChannel"
#define LIBRVK_SETTING_BT_AUTOENABLE L"AutoEnableBluetooth"
#define LIBRVK_SETTING_BT_AUTODISABLE L"AutoDisableBluetooth"
#define LIBRVK_SETTING_DOCUMENTS_JOURNAL_PATH L"DocumentsJournalPath"
#define LIBRVK_SETTING_USE_DOCUMENTS_JOURNAL L"UseDocumentsJournal"
#define LIBRVK_SETTING_AUTO_RECONNECT L"AutoReconnect"
#define LIBRVK_SETTING_INVERT_CASH_DRAWER_STATUS L"InvertCashDrawerStatus"
#define LIBRVK_SETTING_REMOTE_SERVER_ADDR L"RemoteServerAddr"
#define LIBRVK_SETTING_REMOTE_SERVER_CONNECTION_TIMEOUT L"RemoteServerConnectionTimeout"
#define LIBRVK_SETTING_VALIDATE_MARK_WITH_FNM_ONLY L"ValidateMarksWithFnmOnly"
#define LIBRVK_SETTING_AUTO_MEASUREMENT_UNIT L"AutoMeasurementUnit"
#define LIBRVK_SETTING_SILENT_REBOOT L"SilentReboot"
#define LIBRVK_SETTING_AUTO_TIME_SYNC L"AutoTimeSync"
#define LIBRVK_SETTING_AUTO_TIME_SYNC_TIME L"AutoTimeSyncTime"
#define LIBRVK_SETTING_MERGE_RECEIPT_ITEMS L"MergeReceiptItems"
#define LIBRVK_SETTING_TIME_ZONE L"TimeZone"
#define LIBRVK_SETTING_REMOTE_TIMEOUT L"RemoteTimeout"
#define LIBRVK_SETTING_USE_COMMODITY_NAME_FOR_ADVANCE L"UseCommodityNameForAdvance"
/* The servers the register may reach through the driver's network tunnel ("host" or
 * "host:port"); any other host the register names is refused. */
#define LIBRVK_SETTING_OFD_ADDRESS L"OfdAddress"
#define LIBRVK_SETTING_MARKING_SERVER_ADDRESS L"MarkingServerAddress"
/* The folder whose files a call may send to the remote driver server (LIBRVK_PARAM_FILENAME);
 * files elsewhere are not sent. Empty: none. */
#define LIBRVK_SETTING_REMOTE_FILES_PATH L"RemoteFilesPath"
/* What the scripts of one call may spend: their own processor time in milliseconds (waiting for
 * the register does not count; default 30000) and their heap in MiB (default 256, at least 8).
 * A script past either ends with LIBRVK_ERROR_DRIVER_SCRIPT_ERROR. */
#define LIBRVK_SETTING_SCRIPT_TIME_LIMIT L"ScriptTimeLimit"
#define LIBRVK_SETTING_SCRIPT_HEAP_LIMIT L"ScriptHeapLimit"
/* The time by the clock in milliseconds that the scripts of one call may take, their waits
 * (sleep, the register's answers) included (default 1800000, past the longest device
 * operation). A script past it, or one running when the handle is closed, ends with
 * LIBRVK_ERROR_DRIVER_SCRIPT_ERROR at its next instruction; a device call under way is not cut. */
#define LIBRVK_SETTING_SCRIPT_REAL_TIME_LIMIT L"ScriptRealTimeLimit"
#define LIBRVK_SETTING_EXISTED_COM_FILES L"ExistedComFiles"
#define LIBRVK_SETTING_LOG_PATHS L"LogPaths"

/* Library, handles, errors and logging. */
LIBRVK_API void librvk_init_library(void *context);
LIBRVK_API const char *librvk_get_version_string(void);
LIBRVK_API int librvk_create(void **handle);
LIBRVK_API int librvk_create_with_id(void **handle, const wchar_t *id);
LIBRVK_API void librvk_destroy(void **handle);
LIBRVK_API int librvk_open(void *handle);
LIBRVK_API int librvk_close(void *handle);
LIBRVK_API int librvk_is_opened(void *handle);
LIBRVK_API int librvk_error_code(void *handle);
LIBRVK_API int librvk_error_description(void *handle, wchar_t *buffer, int size);
LIBRVK_API int librvk_error_recommendation(void *handle, wchar_t *buffer, int size);
LIBRVK_API void librvk_reset_error(void *handle);
LIBRVK_API int librvk_log_write(const wchar_t *tag, int level, const wchar_t *message);
LIBRVK_API int librvk_log_write_ex(void *handle, const wchar_t *tag, int level, const wchar_t *message);
LIBRVK_API int librvk_is_driver_locked(void *handle);
LIBRVK_API int librvk_change_label(void *handle, const wchar_t *label);

/* Settings. */
LIBRVK_API int librvk_set_settings(void *handle, const wchar_t *settings);
LIBRVK_API int librvk_get_settings(void *handle, wchar_t *buffer, int size);
LIBRVK_API int librvk_get_single_setting(void *handle, const wchar_t *name, wchar_t *buffer, int size);
LIBRVK_API void librvk_set_single_setting(void *handle, const wchar_t *name, const wchar_t *value);
LIBRVK_API int librvk_apply_single_settings(void *handle);
LIBRVK_API int librvk_validate_merge_position_support(void *handle, wchar_t *buffer, int size);

/* Parameters. */
LIBRVK_API void librvk_set_param_bool(void *handle, int id, int value);
LIBRVK_API void librvk_set_param_int(void *handle, int id, unsigned int value);
LIBRVK_API void librvk_set_param_double(void *handle, int id, double value);
LIBRVK_API void librvk_set_param_str(void *handle, int id, const wchar_t *value);
LIBRVK_API void librvk_set_param_datetime(void *handle, int id, int year, int month, int day, int hour, int minute, int second);
LIBRVK_API void librvk_set_param_bytearray(void *handle, int id, const unsigned char *value, int size);
LIBRVK_API void librvk_set_non_printable_param_bool(void *handle, int id, int value);
LIBRVK_API void librvk_set_non_printable_param_int(void *handle, int id, unsigned int value);
LIBRVK_API void librvk_set_non_printable_param_double(void *handle, int id, double value);
LIBRVK_API void librvk_set_non_printable_param_str(void *handle, int id, const wchar_t *value);
LIBRVK_API void librvk_set_non_printable_param_datetime(void *handle, int id, int year, int month, int day, int hour, int minute, int second);
LIBRVK_API void librvk_set_non_printable_param_bytearray(void *handle, int id, const unsigned char *value, int size);
LIBRVK_API void librvk_set_user_param_bool(void *handle, int id, int value);
LIBRVK_API void librvk_set_user_param_int(void *handle, int id, unsigned int value);
LIBRVK_API void librvk_set_user_param_double(void *handle, int id, double value);
LIBRVK_API void librvk_set_user_param_str(void *handle, int id, const wchar_t *value);
LIBRVK_API void librvk_set_user_param_datetime(void *handle, int id, int year, int month, int day, int hour, int minute, int second);
LIBRVK_API void librvk_set_user_param_bytearray(void *handle, int id, const unsigned char *value, int size);
LIBRVK_API int librvk_get_param_bool(void *handle, int id);
LIBRVK_API unsigned int librvk_get_param_int(void *handle, int id);
LIBRVK_API double librvk_get_param_double(void *handle, int id);
LIBRVK_API int librvk_get_param_str(void *handle, int id, wchar_t *buffer, int size);
LIBRVK_API void librvk_get_param_datetime(void *handle, int id, int *year, int *month, int *day, int *hour, int *minute, int *second);
LIBRVK_API int librvk_get_param_bytearray(void *handle, int id, unsigned char *buffer, int size);
LIBRVK_API int librvk_reset_params(void *handle);
LIBRVK_API int librvk_is_param_available(void *handle, int id);
LIBRVK_API int librvk_show_properties(void *handle, int flags, void *parent);

/* Device operations, extended operations and utilities: each runs one driver method with
 * the input parameters set before it and leaves its results in the output parameters. */
#include "librvk10_entries.h"

#ifdef __cplusplus
}
#endif

#endif
