#include "common/logger/KYVLoggerHelper.h"

#include <windows.h>

#include "include_pool/KYVCLogger.h"

KYVLoggerHelper* KYVLoggerHelper::m_loggerHelper = nullptr;
int32_t KYVLoggerHelper::m_referenceCount = 0;

namespace {
constexpr int32_t kDefaultMaximumLevel = 200;

// Guards the published logger: logging threads hold it shared from the test of g_pKYVLogger to the
// end of its use; Initialize and Terminate hold it exclusively while they publish or withdraw it.
SRWLOCK g_loggerLock = SRWLOCK_INIT;
}

KYVLoggerHelper::KYVLoggerHelper(const char* baseName, const char* title)
    : m_logFile(new KYV::CLogFileHTML(baseName, title, false))
{
}

KYVLoggerHelper::~KYVLoggerHelper()
{
    delete m_logFile;
}

void KYVLoggerHelper::Initialize(const char* baseName, const char* title)
{
    Initialize(baseName, title, kDefaultMaximumLevel);
}

void KYVLoggerHelper::Initialize(const char* baseName, const char* title, int32_t maximumLevel)
{
    ++m_referenceCount;
    if (m_loggerHelper)
        return;
    try {
        m_loggerHelper = new KYVLoggerHelper(baseName, title);
        // The host runs before the logger exists: its constructor already logs.
        KYV::loggerHost_start(OutputlogEvent, 0, 1.0f);
        auto* logger = new KYV::CLogger(loggerHost_writing_callback_for_logger, nullptr, nullptr);
        logger->set_level_filter(0, maximumLevel);
        AcquireSRWLockExclusive(&g_loggerLock);
        g_pKYVLogger = logger;
        ReleaseSRWLockExclusive(&g_loggerLock);
    } catch (...) {
        KYV::loggerHost_stop();
        delete m_loggerHelper;
        m_loggerHelper = nullptr;
        --m_referenceCount;
        throw;
    }
}

void KYVLoggerHelper::Terminate()
{
    if (m_referenceCount <= 0)
        return;
    if (--m_referenceCount > 0 || !m_loggerHelper)
        return;
    // Withdrawn first: a Log call on another thread either finished with it or finds none.
    AcquireSRWLockExclusive(&g_loggerLock);
    auto* logger = static_cast<KYV::CLogger*>(g_pKYVLogger);
    g_pKYVLogger = nullptr;
    ReleaseSRWLockExclusive(&g_loggerLock);
    delete logger;           // queues "CLogger destroyed"
    KYV::loggerHost_stop();  // writes every queued event
    KYVLoggerHelper* helper = m_loggerHelper;
    m_loggerHelper = nullptr;
    try {
        helper->m_logFile->close();  // the footer; a failure to finish the file is reported
    } catch (...) {
        delete helper;
        throw;
    }
    delete helper;
}

void KYVLoggerHelper::Log(int32_t level, int32_t severity, const char* file, int32_t line, const char* function,
                          const char* context, const char* message)
{
    LogImage(level, severity, file, line, function, context, message, nullptr);
}

void KYVLoggerHelper::LogImage(int32_t level, int32_t severity, const char* file, int32_t line,
                               const char* function, const char* context, const char* message,
                               const char* imageUrl)
{
    AcquireSRWLockShared(&g_loggerLock);
    try {
        if (m_loggerHelper && g_pKYVLogger)
            KYV_logger_logimage(g_pKYVLogger, level, severity, file, line, function, context, message, imageUrl);
    } catch (...) {
    }
    ReleaseSRWLockShared(&g_loggerLock);
}

int KYVLoggerHelper::OutputlogEvent(const KYV::loggerHost_logevent* event)
{
    if (!m_loggerHelper || !m_loggerHelper->m_logFile || !event)
        return 0;
    try {
        m_loggerHelper->m_logFile->write(*event);
        return 1;
    } catch (...) {
        return 0;
    }
}
