#pragma once
// Procedural error records: a function returns null for success or a
// malloc'ed record describing the failure. Records borrow their texts (pass
// constants) and the receiver releases each record with free().

enum KYVErrorCategory : int { KYVErrorCategory_None = 0, KYVErrorCategory_Procedural = 2 };
enum KYVErrorCode : int { KYVErrorCode_None = 0, KYVErrorCode_ReadingFile = 1 };

struct KYVErrorOld {
    KYVErrorCategory category;
    KYVErrorCode code;
    const char* message;
    const char* function;
    const char* fileName;
    int lineNumber;
    KYVErrorOld* nextError;
};

// The makers throw std::bad_alloc when no memory is left (null means success).
KYVErrorOld* KYVError_new();
void KYVError_setErrorCategory(KYVErrorOld* error, KYVErrorCategory category);
void KYVError_setErrorCode(KYVErrorOld* error, KYVErrorCode code);
void KYVError_setErrorMessage(KYVErrorOld* error, const char* message);
void KYVError_setErrorMessageFunction(KYVErrorOld* error, const char* function);
void KYVError_setErrorMessageFileName(KYVErrorOld* error, const char* fileName);
void KYVError_setErrorMessageLineNumber(KYVErrorOld* error, int lineNumber);
KYVErrorOld* KYVError_setNextError(KYVErrorOld* error, KYVErrorOld* next);
KYVErrorOld* KYVError_getNextError(const KYVErrorOld* error);

KYVErrorOld* KYVError_newErrorFor(KYVErrorCode code, const char* message, const char* function,
                                  const char* fileName, int lineNumber);
KYVErrorOld* KYVError_newErrorForCodeAndMessage(KYVErrorCode code, const char* message);
KYVErrorOld* KYVError_newErrorReadingFile(const char* message, const char* function,
                                          const char* fileName, int lineNumber);
