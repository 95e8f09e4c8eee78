/*
 * Shows message boxes through one process-wide function pointer and turns the exception being
 * handled into an error box. Each box, from the system or a replacement, runs inside a ModalScope
 * for its owner. The pointer is never null, because a null replacement stores the system box.
 */
#include "ui/kyv_message_box.h"

#include <atomic>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_string.h"
#include "ui/kyv_modal_scope.h"

namespace KYV {

namespace {
int system_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int type) {
    // The system centres its box on the screen; the person looks at the window it is about.
    CentreDialogOverOwner centred(owner);
    return MessageBoxW(owner, text, caption, type);
}

std::atomic<MessageBoxFunction> g_messageBox{&system_message_box};
}  // namespace

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int type) {
    ModalScope modal(owner);
    return g_messageBox.load()(owner, text, caption, type);
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
    return g_messageBox.exchange(function ? function : &system_message_box);
}

void ShowCurrentErrorMessage(HWND owner) {
    string text;
    try {
        // Throws the current exception again so that the clauses below can sort it by type. With
        // no exception being handled, this would end the program through std::terminate.
        throw;
    } catch (const exception& e) {
        text = e.describe();
    } catch (const char* bare) {
        text = bare;
    } catch (const wchar_t* bare) {
        text = bare;
    } catch (const std::wstring& bare) {
        text = bare;
    } catch (const std::string& bare) {
        text = bare;
    } catch (...) {
        text = L"An unknown error occurred.";
    }
    ShowMessageBox(owner, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace KYV
