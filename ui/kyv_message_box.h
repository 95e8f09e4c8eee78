#pragma once
// Every message box of the toolkit and its users goes through one replaceable
// function, so that a program without a person at the screen (a test) can
// record the text and give the answer instead of blocking.

#include <windows.h>

namespace KYV {

// The signature of MessageBoxW: owner, text, caption, MB_ flags; returns IDOK, IDYES, ...
using MessageBoxFunction = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption,
                                   unsigned int type);

// Shows the box through the current function (MessageBoxW unless replaced).
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int type);
// Replaces the function for the whole process; null restores MessageBoxW. Returns the previous one.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

// Shows an error caught by a user-facing entry in a box captioned "Error": the exception
// family by its description, bare narrow and wide texts as they are, anything else as
// "An unknown error occurred.". Call it inside a catch block.
void ShowCurrentErrorMessage(HWND owner);

}  // namespace KYV
