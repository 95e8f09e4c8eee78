#pragma once
// The procedural logger record as an object that reports failures by exception.

#include <cstdlib>

#include "common/logger/KYVLogger.h"

namespace KYV {

// Thrown by CLogger; not a member of the KYV::exception family.
class logger_exception {};

// The record is the object's base part, so a CLogger* is usable as a _KYVLogger*.
class CLogger : public _KYVLogger {
public:
    CLogger(KYV_logger_write_fn write, void* write_data, const _KYV_logger_policy* policy,
            KYV_logger_alloc_fn alloc = std::malloc, KYV_logger_realloc_fn realloc = std::realloc,
            KYV_logger_free_fn free = std::free)
    {
        init(write, write_data, policy, alloc, realloc, free);
        log(0, 0, __FILE__, kCreatedLine, "CLogger", "logger", "Custom CLogger instantiated");
    }

    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // The record is part of the object: nothing is released here.
    virtual ~CLogger()
    {
        try {
            KYV_logger_logfull(this, 0, 0, __FILE__, kDestroyedLine, "~CLogger", "logger", "CLogger destroyed");
        } catch (...) {
        }
    }

    void init(KYV_logger_write_fn write, void* write_data, const _KYV_logger_policy* policy,
              KYV_logger_alloc_fn alloc, KYV_logger_realloc_fn realloc, KYV_logger_free_fn free)
    {
        if (!KYV_logger_init(this, alloc, realloc, free, write, write_data, policy))
            throw logger_exception();
    }

    void log(int32_t level, KYV_logevent_severity severity, const char* file, int32_t line, const char* function,
             const char* context, const char* message)
    {
        if (!KYV_logger_logfull(this, level, severity, file, line, function, context, message))
            throw logger_exception();
    }

    // An event that shows the picture at imageUrl.
    void log_image(int32_t level, KYV_logevent_severity severity, const char* file, int32_t line,
                   const char* function, const char* context, const char* message, const char* imageUrl)
    {
        if (!KYV_logger_logimage(this, level, severity, file, line, function, context, message, imageUrl))
            throw logger_exception();
    }

    void set_level_filter(int32_t min, int32_t max) { KYV_logger_set_level_filter(this, min, max); }

private:
    static constexpr int32_t kCreatedLine = 43;
    static constexpr int32_t kDestroyedLine = 57;
};

}  // namespace KYV
