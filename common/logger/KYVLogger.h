#pragma once
// A small procedural logger: an event passes the logger's policy and filter and
// reaches its output callback. Results are int: 0 for a dropped event or a
// missing logger, otherwise the output's result (1 for a filtered event).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Read in bands of 100: -199..-1 Debug, 0..99 Info, 100..199 Warning, 200..299 Error.
typedef int32_t KYV_logevent_severity;

// Texts are borrowed from the caller for the duration of the call.
typedef struct _KYV_logevent {
    int32_t level;
    KYV_logevent_severity severity;
    const char* file;
    int32_t line;  // -1 when none
    const char* function;
    const char* context;
    const char* message;
    // A picture to show with the event (a URL). Only KYV_logger_logimage sets it;
    // outputs never take pictures from the message text.
    const char* image;
} _KYV_logevent;

typedef struct _KYV_logger_policy {
    int32_t require_location;
    int32_t require_context;
    int32_t file_name_mode;        // 0 as given, 1 strip file_name_prefix, 2 file name only
    const char* file_name_prefix;  // borrowed; must outlive the logger
} _KYV_logger_policy;

typedef void* (*KYV_logger_alloc_fn)(size_t);
typedef void* (*KYV_logger_realloc_fn)(void*, size_t);
typedef void (*KYV_logger_free_fn)(void*);
typedef int (*KYV_logger_write_fn)(const _KYV_logevent* event, void* data);
typedef int (*KYV_logger_filter_fn)(const _KYV_logevent* event, void* data);

typedef struct _KYVLogger {
    KYV_logger_alloc_fn alloc;
    KYV_logger_realloc_fn realloc;
    KYV_logger_free_fn free;
    KYV_logger_write_fn write;
    void* write_data;
    KYV_logger_filter_fn filter;
    void* filter_data;
    _KYV_logger_policy policy;
    int32_t level_min;
    int32_t level_max;
    int32_t severity_min;
    int32_t severity_max;
} _KYVLogger;

// The application's logger; null unless the logging helper was initialised.
extern _KYVLogger* g_pKYVLogger;

_KYVLogger* KYV_logger_create(KYV_logger_alloc_fn alloc, KYV_logger_realloc_fn realloc, KYV_logger_free_fn free,
                              KYV_logger_write_fn write, void* write_data, const _KYV_logger_policy* policy);
int KYV_logger_init(_KYVLogger* logger, KYV_logger_alloc_fn alloc, KYV_logger_realloc_fn realloc,
                    KYV_logger_free_fn free, KYV_logger_write_fn write, void* write_data,
                    const _KYV_logger_policy* policy);
int KYV_logger_destroy(_KYVLogger* logger);

int KYV_logger_get_level_filter(const _KYVLogger* logger, int32_t* min, int32_t* max);
int KYV_logger_set_level_filter(_KYVLogger* logger, int32_t min, int32_t max);
int KYV_logger_get_severity_filter(const _KYVLogger* logger, int32_t* min, int32_t* max);
int KYV_logger_set_severity_filter(_KYVLogger* logger, int32_t min, int32_t max);
// A null filter passes every event.
int KYV_logger_set_filter(_KYVLogger* logger, KYV_logger_filter_fn filter, void* filter_data);
int KYV_logger_get_filter(const _KYVLogger* logger, KYV_logger_filter_fn* filter, void** filter_data);
// The filter a logger starts with: its level and severity ranges, the logger being the data.
int KYV_logger_default_filter(const _KYV_logevent* event, void* logger);

// May advance event->file past the policy's prefix or folders.
int KYV_logger_logevent(_KYVLogger* logger, _KYV_logevent* event);
int KYV_logger_logfull(_KYVLogger* logger, int32_t level, KYV_logevent_severity severity, const char* file,
                       int32_t line, const char* function, const char* context, const char* message);
// KYV_logger_logfull with a picture attached.
int KYV_logger_logimage(_KYVLogger* logger, int32_t level, KYV_logevent_severity severity, const char* file,
                        int32_t line, const char* function, const char* context, const char* message,
                        const char* image);
int KYV_logger_logmsg(_KYVLogger* logger, int32_t level, KYV_logevent_severity severity, const char* message);
int KYV_logger_log(_KYVLogger* logger, const char* message);
// "Debug", "Info", "Warning" or "Error"; "Unknown" outside -199..299.
const char* KYV_logger_readable_severity(KYV_logevent_severity severity);

#ifdef __cplusplus
}
#endif
