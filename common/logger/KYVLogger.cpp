/*
 * Builds log events and passes them through a policy, a filter and an output callback, all held in
 * one logger structure. The shorter logging calls fill in defaults and forward to the fuller ones,
 * ending in KYV_logger_logevent, which decides whether the event reaches the output. Creation and
 * destruction log events of their own along the same path, so the callbacks must be usable from
 * the first call to the last. Nothing here takes a lock.
 */
#include "common/logger/KYVLogger.h"

#include <cstring>

_KYVLogger* g_pKYVLogger = nullptr;

namespace {

constexpr int32_t kDefaultLevelMin = 0;
constexpr int32_t kDefaultLevelMax = 400;
constexpr int32_t kDefaultSeverityMin = -100;
constexpr int32_t kDefaultSeverityMax = 299;
// Lines reported with the logger's own events.
constexpr int32_t kCreatedLine = 119;
constexpr int32_t kDestroyedLine = 128;

const char* const kSeverityNames[] = {"Debug", "Info", "Warning", "Error"};

int log_own_event(_KYVLogger* logger, const char* function, int32_t line, const char* message)
{
    return KYV_logger_logfull(logger, 0, 0, __FILE__, line, function, "logger", message);
}

// Returns a pointer into path itself, so nothing is allocated: "a/b\c.cpp" gives "c.cpp", a path
// without separators comes back whole, and one ending in a separator gives an empty text.
const char* after_last_separator(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// The level and severity filters are each a pair of bounds in the logger; the filter calls of the C
// interface read or write one pair, and answer 0 without a logger.
using FilterBound = int32_t _KYVLogger::*;

// Either output pointer may be null when the caller wants only one bound.
int get_filter(const _KYVLogger* logger, FilterBound low, FilterBound high, int32_t* min, int32_t* max)
{
    if (!logger)
        return 0;
    if (min)
        *min = logger->*low;
    if (max)
        *max = logger->*high;
    return 1;
}

// The bounds are stored unchecked; with min above max the default filter lets no event through.
int set_filter(_KYVLogger* logger, FilterBound low, FilterBound high, int32_t min, int32_t max)
{
    if (!logger)
        return 0;
    logger->*low = min;
    logger->*high = max;
    return 1;
}

}  // namespace

extern "C" {

_KYVLogger* KYV_logger_create(KYV_logger_alloc_fn alloc, KYV_logger_realloc_fn realloc, KYV_logger_free_fn free,
                              KYV_logger_write_fn write, void* write_data, const _KYV_logger_policy* policy)
{
    if (!alloc || !free)
        return nullptr;
    auto* logger = static_cast<_KYVLogger*>(alloc(sizeof(_KYVLogger)));
    if (!logger)
        return nullptr;
    // The result is that of the creation event, so a null write callback, or one that answers 0,
    // also ends here with the memory returned and a null logger.
    if (!KYV_logger_init(logger, alloc, realloc, free, write, write_data, policy)) {
        free(logger);
        return nullptr;
    }
    return logger;
}

int KYV_logger_init(_KYVLogger* logger, KYV_logger_alloc_fn alloc, KYV_logger_realloc_fn realloc,
                    KYV_logger_free_fn free, KYV_logger_write_fn write, void* write_data,
                    const _KYV_logger_policy* policy)
{
    if (!logger)
        return 0;
    // Zeroing also sets the policy used when none is passed: nothing is required and file names
    // stay as given.
    std::memset(logger, 0, sizeof *logger);
    logger->alloc = alloc;
    logger->realloc = realloc;
    logger->free = free;
    logger->write = write;
    logger->write_data = write_data;
    logger->filter = KYV_logger_default_filter;
    // The default filter reads its bounds through this pointer, so range changes take effect with
    // the next event. It is the structure's own address, so a byte copy of the logger would still
    // filter by the original's bounds.
    logger->filter_data = logger;
    if (policy)
        logger->policy = *policy;
    logger->level_min = kDefaultLevelMin;
    logger->level_max = kDefaultLevelMax;
    logger->severity_min = kDefaultSeverityMin;
    logger->severity_max = kDefaultSeverityMax;
    // Comes last because the event already passes through the policy, filter and output stored
    // above.
    return log_own_event(logger, "KYV_logger_init", kCreatedLine, "logger created");
}

int KYV_logger_destroy(_KYVLogger* logger)
{
    if (!logger)
        return 0;
    // Logged while the structure still exists; its result is kept because the logger may not be
    // read after the free. With a null free callback the storage stays with the caller.
    int result = log_own_event(logger, "KYV_logger_destroy", kDestroyedLine, "logger destroyed");
    if (logger->free)
        logger->free(logger);
    return result;
}

int KYV_logger_get_level_filter(const _KYVLogger* logger, int32_t* min, int32_t* max)
{
    return get_filter(logger, &_KYVLogger::level_min, &_KYVLogger::level_max, min, max);
}

int KYV_logger_set_level_filter(_KYVLogger* logger, int32_t min, int32_t max)
{
    return set_filter(logger, &_KYVLogger::level_min, &_KYVLogger::level_max, min, max);
}

int KYV_logger_get_severity_filter(const _KYVLogger* logger, int32_t* min, int32_t* max)
{
    return get_filter(logger, &_KYVLogger::severity_min, &_KYVLogger::severity_max, min, max);
}

int KYV_logger_set_severity_filter(_KYVLogger* logger, int32_t min, int32_t max)
{
    return set_filter(logger, &_KYVLogger::severity_min, &_KYVLogger::severity_max, min, max);
}

// A replacement filter takes over entirely: the level and severity ranges stay stored, but only
// the default filter consults them.
int KYV_logger_set_filter(_KYVLogger* logger, KYV_logger_filter_fn filter, void* filter_data)
{
    if (!logger)
        return 0;
    logger->filter = filter;
    logger->filter_data = filter_data;
    return 1;
}

int KYV_logger_get_filter(const _KYVLogger* logger, KYV_logger_filter_fn* filter, void** filter_data)
{
    if (!logger || !filter || !filter_data)
        return 0;
    *filter = logger->filter;
    *filter_data = logger->filter_data;
    return 1;
}

// Both ranges include their ends. With the starting values, severity -100 passes and -101 is
// dropped. The data must be a valid logger, as it is read without a null test.
int KYV_logger_default_filter(const _KYV_logevent* event, void* data)
{
    const auto* logger = static_cast<const _KYVLogger*>(data);
    return logger->level_min <= event->level && event->level <= logger->level_max &&
           logger->severity_min <= event->severity && event->severity <= logger->severity_max;
}

int KYV_logger_logevent(_KYVLogger* logger, _KYV_logevent* event)
{
    // Negative levels are dropped before the filter, so no filter setting can admit them.
    if (!logger || !event || event->level < 0)
        return 0;
    const _KYV_logger_policy& policy = logger->policy;
    if (policy.require_location && (!event->file || event->line < 0 || !event->function))
        return 0;
    if (event->file) {
        if (policy.file_name_mode == 1) {
            if (!policy.file_name_prefix)
                return 0;
            const size_t length = std::strlen(policy.file_name_prefix);
            // Only the pointer moves: with the prefix "src/", "src/a/b.cpp" becomes "a/b.cpp",
            // while a name that doesn't start with it is left alone. The filter and output below
            // see the shortened name.
            if (std::strncmp(event->file, policy.file_name_prefix, length) == 0)
                event->file += length;
        } else if (policy.file_name_mode == 2) {
            event->file = after_last_separator(event->file);
        }
    }
    if (!logger->write)
        return 0;
    if (logger->filter && !logger->filter(event, logger->filter_data))
        return 1;  // filtered events count as handled
    return logger->write(event, logger->write_data);
}

int KYV_logger_logimage(_KYVLogger* logger, int32_t level, KYV_logevent_severity severity, const char* file,
                        int32_t line, const char* function, const char* context, const char* message,
                        const char* image)
{
    if (!logger || (logger->policy.require_context && !context))
        return 0;
    _KYV_logevent event = {level, severity, file, line, function, context, message, image};
    // The event is local, so shortening its file name leaves the caller's pointer unchanged.
    return KYV_logger_logevent(logger, &event);
}

int KYV_logger_logfull(_KYVLogger* logger, int32_t level, KYV_logevent_severity severity, const char* file,
                       int32_t line, const char* function, const char* context, const char* message)
{
    return KYV_logger_logimage(logger, level, severity, file, line, function, context, message, nullptr);
}

// Passes no file, function or context and a line of -1, so a policy that requires a location or a
// context drops these messages with 0.
int KYV_logger_logmsg(_KYVLogger* logger, int32_t level, KYV_logevent_severity severity, const char* message)
{
    return KYV_logger_logfull(logger, level, severity, nullptr, -1, nullptr, nullptr, message);
}

int KYV_logger_log(_KYVLogger* logger, const char* message)
{
    return KYV_logger_logmsg(logger, 0, 0, message);
}

const char* KYV_logger_readable_severity(KYV_logevent_severity severity)
{
    if (severity < -199 || severity > 299)
        return "Unknown";
    // Adding 100 keeps the division from merging the bands around 0: -1 gives 99 / 100 = 0, Debug,
    // and 0 gives 1, Info. Truncation toward zero puts -199 (-99 / 100) at 0 as well, and 299
    // gives 3, the last entry.
    return kSeverityNames[(severity + 100) / 100];
}

}  // extern "C"
