#include "common/logger/KYVLoggerHelper.h"

#include "include_pool/KYVCLogger.h"

KYVLoggerHelper* KYVLoggerHelper::m_loggerHelper = nullptr;
int32_t KYVLoggerHelper::m_referenceCount = 0;

namespace {
constexpr int32_t kDefaultMaximumLevel = 200;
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
        g_pKYVLogger = logger;
        logger->set_level_filter(0, maximumLevel);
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
    delete static_cast<KYV::CLogger*>(g_pKYVLogger);  // queues "CLogger destroyed"
    g_pKYVLogger = nullptr;
    KYV::loggerHost_stop();  // writes every queued event
    delete m_loggerHelper;   // writes the footer and closes the log
    m_loggerHelper = nullptr;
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
    try {
        if (m_loggerHelper && g_pKYVLogger)
            KYV_logger_logimage(g_pKYVLogger, level, severity, file, line, function, context, message, imageUrl);
    } catch (...) {
    }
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
