/*
 * Makes and links plain C-style error records. The makers build on one another: the file-reading
 * one supplies its code, the next adds the place of the failure, the next the category, code and
 * message, and KYVError_new the zeroed memory. The setters and getters use the record unchecked,
 * so it must not be null.
 */
#include "common/kyv_error_record.h"

#include <cstdlib>
#include <new>

// A null record means success to the receivers, so running out of memory
// must not produce one: it throws as any other allocation does.
KYVErrorOld* KYVError_new()
{
    // Zeroing makes a fresh record valid at once: category and code are None, the texts and
    // nextError null. The memory must come from the malloc family because receivers release it
    // with free().
    void* memory = std::calloc(1, sizeof(KYVErrorOld));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<KYVErrorOld*>(memory);
}

void KYVError_setErrorCategory(KYVErrorOld* error, KYVErrorCategory category) { error->category = category; }
void KYVError_setErrorCode(KYVErrorOld* error, KYVErrorCode code) { error->code = code; }
void KYVError_setErrorMessage(KYVErrorOld* error, const char* message) { error->message = message; }
void KYVError_setErrorMessageFunction(KYVErrorOld* error, const char* function) { error->function = function; }
void KYVError_setErrorMessageFileName(KYVErrorOld* error, const char* fileName) { error->fileName = fileName; }
void KYVError_setErrorMessageLineNumber(KYVErrorOld* error, int lineNumber) { error->lineNumber = lineNumber; }

// Returns error, not next, so that a linked record can be returned in one expression. An earlier
// link is overwritten without being released, and free() on a record leaves its successor alone:
// fetch nextError first.
KYVErrorOld* KYVError_setNextError(KYVErrorOld* error, KYVErrorOld* next)
{
    error->nextError = next;
    return error;
}

KYVErrorOld* KYVError_getNextError(const KYVErrorOld* error) { return error->nextError; }

KYVErrorOld* KYVError_newErrorFor(KYVErrorCode code, const char* message, const char* function,
                                  const char* fileName, int lineNumber)
{
    KYVErrorOld* error = KYVError_newErrorForCodeAndMessage(code, message);
    error->function = function;
    error->fileName = fileName;
    error->lineNumber = lineNumber;
    return error;
}

KYVErrorOld* KYVError_newErrorForCodeAndMessage(KYVErrorCode code, const char* message)
{
    KYVErrorOld* error = KYVError_new();
    error->category = KYVErrorCategory_Procedural;
    error->code = code;
    error->message = message;
    return error;
}

KYVErrorOld* KYVError_newErrorReadingFile(const char* message, const char* function,
                                          const char* fileName, int lineNumber)
{
    return KYVError_newErrorFor(KYVErrorCode_ReadingFile, message, function, fileName, lineNumber);
}
