#pragma once
// Ties the logger to an HTML log for the application: a reference-counted
// singleton that opens the log, starts the log host and publishes the
// application's logger in g_pKYVLogger. Initialize and Terminate are meant for
// one thread; logging works from any thread, also while Terminate runs.

#include <cstdint>

#include "common/logger/KYVLoggerHost.h"
#include "common/logger/KYVLoggerOutputs.h"

class KYVLoggerHelper {
public:
    // Opens "<baseName>.htm" titled title; maximum level 200.
    static void Initialize(const char* baseName, const char* title);
    static void Initialize(const char* baseName, const char* title, int32_t maximumLevel);
    // The call that balances the first Initialize writes every event, the footer, and closes the log;
    // a log file that cannot be finished throws "can't close log file" once everything is released.
    // Without an open Initialize it does nothing.
    static void Terminate();
    static void Log(int32_t level, int32_t severity, const char* file, int32_t line, const char* function,
                    const char* context, const char* message);
    // As Log, with a picture (a URL; local BMP files below the inline height are enlarged).
    static void LogImage(int32_t level, int32_t severity, const char* file, int32_t line, const char* function,
                         const char* context, const char* message, const char* imageUrl);
    // The host's output function.
    static int OutputlogEvent(const KYV::loggerHost_logevent* event);

    static KYVLoggerHelper* m_loggerHelper;
    static int32_t m_referenceCount;

private:
    KYVLoggerHelper(const char* baseName, const char* title);
    ~KYVLoggerHelper();

    KYV::CLogFile* m_logFile = nullptr;
};
