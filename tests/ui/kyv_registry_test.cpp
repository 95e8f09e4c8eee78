/*
 * Checks the settings store against the registry itself: values go in through WindowsRegistryKey
 * or ApplicationSettings and are looked at with plain Win32 calls, or are planted with those calls
 * and read through the classes. The registry tests share a fixture that gives them a scratch path
 * under HKEY_CURRENT_USER. Reads fill a variable that already holds a default, so the tests choose
 * starting values that would betray a read that did nothing or one that overwrote too much. The
 * last two tests leave the registry and check the COM scope object, on threads of their own
 * because COM is initialised per thread.
 */
#include "ui/kyv_registry.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <thread>

#include "kyv_scratch_registry_key.h"
#include "ui/kyv_settings_transfer.h"
#include "ui/kyv_windows_com.h"

namespace {

using KYV::ApplicationSettings;
using KYV::WindowsRegistryKey;
using kyvtest::ScratchRegistryKey;

// Raw registry access, to check and plant what the classes read and write.
struct Raw {
    // False for a missing value and also for one of another type: RRF_RT_ANY lets any type
    // through, so the type is compared afterwards.
    static bool dword(const std::wstring& key, const wchar_t* name, DWORD& value) {
        DWORD size = sizeof value, type = 0;
        return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, &value, &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD;
    }
    // Makes the sub-key too when it is not there yet, so a test can plant a value at a path
    // nothing has created.
    static void set_dword(const std::wstring& key, const wchar_t* name, DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
    }
    static void set_text(const std::wstring& key, const wchar_t* name, const std::wstring& text,
                         DWORD type = REG_SZ) {
        // The size is in bytes and counts the terminating null: L"17" is stored as (2 + 1) * 2 = 6
        // bytes.
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, text.c_str(),
                        DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    // Asks for type and size alone, with no data buffer. RRF_NOEXPAND keeps an expandable string
    // as it is stored; REG_NONE stands for a value that cannot be read.
    static DWORD type_and_size(const std::wstring& key, const wchar_t* name, DWORD& size) {
        DWORD type = 0;
        size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                         &size) != ERROR_SUCCESS)
            return REG_NONE;
        return type;
    }
};

// googletest makes a new fixture object for each test, so each test has a ScratchRegistryKey
// object of its own.
class RegistryTest : public testing::Test {
protected:
    // The result is relative to HKEY_CURRENT_USER, as the Raw functions take it; path has no
    // leading backslash.
    std::wstring sub(const std::wstring& path) const { return scratch.path() + L"\\" + path; }
    // The DWORD value name of the sub-key at path holds expected.
    void expect_dword(const std::wstring& path, const wchar_t* name, DWORD expected) const {
        DWORD raw = 0;
        const bool found = Raw::dword(sub(path), name, raw);
        EXPECT_TRUE(found) << "no DWORD " << path << "\\" << name;
        // Without this test a missing value would be reported a second time, as a wrong 0.
        if (found) {
            EXPECT_EQ(raw, expected) << path << "\\" << name;
        }
    }
    ScratchRegistryKey scratch;
};

TEST_F(RegistryTest, PlainValuesRoundTrip) {
    {
        // The inner block ends the writing object before the checks, so what is read below comes
        // from the registry through a second object.
        WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Write);
        key.SetValue(-123456, L"Numbers", L"Int");
        key.SetValue(true, L"Numbers", L"Yes");
        key.SetValue(false, L"Numbers", L"No");
        key.SetValue(KYV::string(L"C:\\Videos\\clip \u00e9.kyv"), L"Texts", L"Path");
        key.SetValue(KYV::string(), L"Texts", L"Empty");
    }
    // A negative int is kept as its two's complement: -123456 is stored as 4294843840 and must
    // come back negative.
    expect_dword(L"Numbers", L"Int", DWORD(-123456));
    expect_dword(L"Numbers", L"Yes", 1u);
    DWORD size = 0;
    EXPECT_EQ(Raw::type_and_size(sub(L"Texts"), L"Empty", size), DWORD(REG_SZ));
    EXPECT_EQ(size, 2u);  // the terminating null alone
    EXPECT_EQ(Raw::type_and_size(sub(L"Texts"), L"Path", size), DWORD(REG_SZ));
    // The path has 20 characters, the accented one being a single UTF-16 unit, so 21 * 2 = 42
    // bytes.
    EXPECT_EQ(size, (std::wstring(L"C:\\Videos\\clip \u00e9.kyv").size() + 1) * 2);

    WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Read);
    int number = 0;
    // Each starts as the opposite of what was stored, so a read that changes nothing fails the
    // test.
    bool yes = false, no = true;
    // The non-empty start tells a stored empty string, which must replace it, from a missing
    // value, which would leave it.
    KYV::string path, empty = L"default";
    key.GetValue(number, L"Numbers", L"Int");
    key.GetValue(yes, L"Numbers", L"Yes");
    key.GetValue(no, L"Numbers", L"No");
    key.GetValue(path, L"Texts", L"Path");
    key.GetValue(empty, L"Texts", L"Empty");
    EXPECT_EQ(number, -123456);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    EXPECT_EQ(path, L"C:\\Videos\\clip \u00e9.kyv");
    EXPECT_EQ(empty, L"");
}

TEST_F(RegistryTest, CompositesAreSubKeysOfDwords) {
    const KYV::Font font(L"Segoe UI", true, false, 14, 21);
    {
        WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Write);
        // The type picks the layout: an int becomes one DWORD, while an unsigned long is taken as
        // a colour and becomes a sub-key of the given name with a DWORD for a part such as Blue.
        key.SetValue((unsigned long)RGB(10, 20, 30), L"Colours", L"Text");
        key.SetValue(KYV::RGBAColor(1.0, 0.5, 0.0, 0.25), L"Colours", L"Overlay");
        key.SetValue(RECT{-5, 10, 800, 600}, L"Windows", L"Console");
        key.SetValue(KYV::Rect(1, 2, 3, 4), L"Windows", L"Magnifier");
        key.SetValue(font, L"Fonts", L"Subtitles");
    }
    expect_dword(L"Colours\\Text", L"Blue", 30u);
    // Parts are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as 127, and 0.25
    // gives 63.75 and is stored as 63.
    expect_dword(L"Colours\\Overlay", L"Green", 127u);
    expect_dword(L"Colours\\Overlay", L"Alpha", 63u);
    expect_dword(L"Windows\\Console", L"Left", DWORD(-5));
    expect_dword(L"Fonts\\Subtitles", L"Leading", 21u);
    DWORD size = 0;
    EXPECT_EQ(Raw::type_and_size(sub(L"Fonts\\Subtitles"), L"Name", size), DWORD(REG_SZ));

    WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Read);
    unsigned long colour = 0;
    KYV::RGBAColor overlay;
    RECT console{};
    KYV::Rect magnifier;
    KYV::Font read;
    key.GetValue(colour, L"Colours", L"Text");
    key.GetValue(overlay, L"Colours", L"Overlay");
    key.GetValue(console, L"Windows", L"Console");
    key.GetValue(magnifier, L"Windows", L"Magnifier");
    key.GetValue(read, L"Fonts", L"Subtitles");
    EXPECT_EQ(colour, RGB(10, 20, 30));
    EXPECT_FLOAT_EQ(overlay.red, 1.0f);
    // Reading divides by 255, so the 0.5 written comes back as about 0.498: a colour is exact only
    // to the stored step.
    EXPECT_FLOAT_EQ(overlay.green, 127 / 255.0f);
    EXPECT_FLOAT_EQ(overlay.alpha, 63 / 255.0f);
    EXPECT_EQ(console.left, -5);
    EXPECT_EQ(console.bottom, 600);
    EXPECT_EQ(magnifier.right, 3);
    EXPECT_EQ(read.faceName, L"Segoe UI");
    EXPECT_TRUE(read.bold);
    EXPECT_FALSE(read.italic);
    EXPECT_EQ(read.size, 14);
    EXPECT_EQ(read.leading, 21);
}

TEST_F(RegistryTest, MissingValuesKeepTheCallersDefaults) {
    // A key opened with Write can be read as well: the values planted further down are found
    // through this same object.
    WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Write);
    int number = 42;
    bool flag = true;
    KYV::string text = L"keep";
    unsigned long colour = RGB(1, 2, 3);
    RECT rect{1, 2, 3, 4};
    KYV::Font font(L"Tahoma", false, true, 11, 14);
    key.GetValue(number, L"Nowhere", L"Int");
    key.GetValue(flag, L"Nowhere", L"Bool");
    key.GetValue(text, L"Nowhere", L"Text");
    key.GetValue(colour, L"Nowhere", L"Colour");
    key.GetValue(rect, L"Nowhere", L"Rect");
    key.GetValue(font, L"Nowhere", L"Font");
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, L"keep");
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(font.faceName, L"Tahoma");
    EXPECT_TRUE(font.italic);

    // Values of another type, and parts of composites that are missing.
    Raw::set_text(sub(L"Mixed"), L"Int", L"17");
    Raw::set_dword(sub(L"Mixed"), L"Text", 17);
    // An expandable string is not taken as text, neither expanded nor as it stands.
    Raw::set_text(sub(L"Mixed"), L"Expand", L"%TEMP%", REG_EXPAND_SZ);
    // Only one part is planted: the others keep the caller's, so RGB(1, 2, 3) becomes RGB(1, 0xAB,
    // 3).
    Raw::set_dword(sub(L"Mixed\\Colour"), L"Green", 0xAB);
    Raw::set_dword(sub(L"Mixed\\Rect"), L"Top", 77);
    key.GetValue(number, L"Mixed", L"Int");
    key.GetValue(text, L"Mixed", L"Text");
    key.GetValue(text, L"Mixed", L"Expand");
    key.GetValue(colour, L"Mixed", L"Colour");
    key.GetValue(rect, L"Mixed", L"Rect");
    EXPECT_EQ(number, 42);
    // Covers both text reads, of the number and of the expandable string: neither may have
    // replaced the default.
    EXPECT_EQ(text, L"keep");
    EXPECT_EQ(colour, RGB(1, 0xAB, 3));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 77);
    EXPECT_EQ(rect.bottom, 4);
}

TEST_F(RegistryTest, StoredNumbersAreReadAsTheRulesSay) {
    Raw::set_dword(sub(L"Odd\\Colour"), L"Red", 300);   // cut to its low 8 bits
    Raw::set_dword(sub(L"Odd\\Font"), L"Bold", 5);      // any non-zero number is true
    Raw::set_dword(sub(L"Odd\\Overlay"), L"Red", 510);  // no clamping
    Raw::set_dword(sub(L"Odd"), L"Flag", 0xFFFFFFFF);
    WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Read);
    unsigned long colour = RGB(0, 0, 0);
    KYV::Font font;
    KYV::RGBAColor overlay(0.0, 0.0, 0.0, 1.0);
    bool flag = false;
    key.GetValue(colour, L"Odd", L"Colour");
    key.GetValue(font, L"Odd", L"Font");
    key.GetValue(overlay, L"Odd", L"Overlay");
    key.GetValue(flag, L"Odd", L"Flag");
    // 300 is 0x12C, and its low 8 bits are 0x2C, which is 44.
    EXPECT_EQ(GetRValue(colour), 44);
    EXPECT_TRUE(font.bold);
    // 510 / 255 = 2.0, beyond the usual range of 0 to 1.
    EXPECT_FLOAT_EQ(overlay.red, 2.0f);
    EXPECT_FLOAT_EQ(overlay.alpha, 1.0f);
    EXPECT_TRUE(flag);
}

TEST_F(RegistryTest, FailuresThrowTheBareTexts) {
    try {
        // No open key has this handle value, so opening fails. The exceptions are bare character
        // pointers, hence the catch by const char* here and below.
        WindowsRegistryKey key(reinterpret_cast<HKEY>(uintptr_t(0x7777)), L"Software",
                               WindowsRegistryKey::Write);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "cannot open or create registry key");
    }
    // A key name holds at most 255 characters: the sub-key cannot be made.
    const std::wstring tooLong(300, L'k');
    WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), WindowsRegistryKey::Write);
    try {
        key.SetValue(5, tooLong.c_str(), L"Refused");
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "cannot update registry value");
    }
    // A composite stops at its first failed part.
    try {
        // The long text stands in the value name's place this time. For a font that name becomes a
        // sub-key, so the limit on key names applies to it too.
        key.SetValue(KYV::Font(L"Arial", true, false, 10, 12), L"Fonts", tooLong.c_str());
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "cannot update registry value");
    }
    int number = 9;
    key.GetValue(number, tooLong.c_str(), L"Refused");  // reading never throws
    EXPECT_EQ(number, 9);
}

TEST_F(RegistryTest, SubKeysEnumerateAndTheSubKeyIsCreated) {
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    // The stale entry shows that the list is emptied first, not added to.
    std::vector<KYV::string> names{L"stale"};
    EXPECT_EQ(settings.EnumKeys(L"ItemConfigs", names), 0);
    EXPECT_TRUE(names.empty());
    HKEY created = nullptr;
    // Nothing but the enumeration has named this sub-key, so finding it here shows that EnumKeys
    // creates a missing one.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, sub(L"ItemConfigs").c_str(), 0, KEY_READ, &created),
              ERROR_SUCCESS);
    RegCloseKey(created);
    // Longer than a short name buffer would hold, yet well within the 255 characters allowed: it
    // must come back whole.
    const std::wstring longName(70, L'n');
    for (const std::wstring& name : {std::wstring(L"12"), std::wstring(L"7"), longName})
        settings.SetValue(1, L"ItemConfigs\\" + name, L"Visible");
    EXPECT_EQ(settings.EnumKeys(L"ItemConfigs", names), 3);
    // The order of enumeration is not part of the check. Sorted as text, "12" comes before "7".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<KYV::string>{L"12", L"7", longName}));
}

TEST_F(RegistryTest, ApplicationSettingsPassEveryTypeThrough) {
    {
        ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
        settings.SetValue(true, L"Settings", L"Loop");
        // A sub-key path may have several levels; the missing ones are made on the way.
        settings.SetValue(8, L"Settings\\Decoder", L"Threads");
        settings.SetValue(KYV::string(L"notepad.exe"), L"Settings\\Editor", L"EditorApp");
        settings.SetValue(KYV::Font(L"Arial", false, true, 12, 18), L"Settings", L"SubtitleFont");
        settings.SetValue((unsigned long)RGB(0, 83, 186), L"Settings", L"Background");
        settings.SetValue(RECT{10, 20, 310, 220}, L"Settings", L"ConsoleRect");
    }
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Read);
    bool loop = false;
    int threads = 0;
    KYV::string editor;
    KYV::Font font;
    unsigned long background = 0;
    RECT rect{};
    settings.GetValue(loop, L"Settings", L"Loop");
    settings.GetValue(threads, L"Settings\\Decoder", L"Threads");
    settings.GetValue(editor, L"Settings\\Editor", L"EditorApp");
    settings.GetValue(font, L"Settings", L"SubtitleFont");
    settings.GetValue(background, L"Settings", L"Background");
    settings.GetValue(rect, L"Settings", L"ConsoleRect");
    EXPECT_TRUE(loop);
    EXPECT_EQ(threads, 8);
    EXPECT_EQ(editor, L"notepad.exe");
    EXPECT_EQ(font.faceName, L"Arial");
    EXPECT_TRUE(font.italic);
    EXPECT_EQ(background, RGB(0, 83, 186));
    EXPECT_EQ(rect.right, 310);
}

TEST_F(RegistryTest, AJustCreatedKeyLeavesEveryDefault) {
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    RECT rect{4, 3, 2, 1};
    KYV::string text = L"default";
    // Defaults that are neither zero nor empty, so a read that clears its variable when nothing is
    // stored would show.
    bool flag = true;
    int number = -1;
    unsigned long colour = 0x123456;
    KYV::GetOrSetValue(rect, settings, ApplicationSettings::Read, L"Settings", L"Rect");
    KYV::GetOrSetValue(text, settings, ApplicationSettings::Read, L"Settings", L"Text");
    KYV::GetOrSetValue(flag, settings, ApplicationSettings::Read, L"Settings", L"Flag");
    KYV::GetOrSetValue(number, settings, ApplicationSettings::Read, L"Settings", L"Number");
    KYV::GetOrSetValue(colour, settings, ApplicationSettings::Read, L"Settings", L"Colour");
    EXPECT_EQ(rect.left, 4);
    EXPECT_EQ(text, L"default");
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(colour, 0x123456u);
}

TEST_F(RegistryTest, GetOrSetValueReadsWithZeroWritesWithOneAndRefusesTheRest) {
    // The direction is given with each call to GetOrSetValue, so one object opened for writing
    // serves both.
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    int number = 31;
    KYV::GetOrSetValue(number, settings, ApplicationSettings::Write, L"Settings", L"Number");
    // Cleared so that the 31 expected below can only come from the registry.
    number = 0;
    KYV::GetOrSetValue(number, settings, ApplicationSettings::Read, L"Settings", L"Number");
    EXPECT_EQ(number, 31);
    for (int operation : {2, -1}) {
        // Differs from the stored 31, so either mistake shows: a read would turn number into 31,
        // and a write would leave 5 in the registry for the last check to find.
        number = 5;
        try {
            KYV::GetOrSetValue(number, settings, static_cast<ApplicationSettings::Operation>(operation),
                               L"Settings", L"Number");
            FAIL();
        } catch (const KYV::preferences_exception& e) {
            EXPECT_EQ(e.describe_simple(), L"preference operation error: ");
            EXPECT_STREQ(e.function(), "GetOrSetValue");
        }
        EXPECT_EQ(number, 5);
    }
    KYV::GetOrSetValue(number, settings, ApplicationSettings::Read, L"Settings", L"Number");
    EXPECT_EQ(number, 31);  // nothing was written either
}

TEST(WindowsCom, TwoScopesOnOneThreadBothSucceed) {
    // A thread of its own starts with COM not initialised and leaves the test runner's thread as
    // it was.
    std::thread([] {
        {
            KYV::WindowsCom first;
            KYV::WindowsCom second;
            // S_FALSE means initialised already in the same mode; a scope that had chosen the
            // apartment-threaded mode would give an error here. It still counts as an
            // initialisation, so the next line balances it.
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);  // still initialised
            CoUninitialize();
        }
        // Both scopes uninitialised once each: COM is off again.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // Balances the check above, whose S_OK would have been S_FALSE had either scope left its
        // initialisation behind.
        CoUninitialize();
    }).join();
}

TEST(WindowsCom, AThreadInAnotherApartmentRefuses) {
    std::thread([] {
        // Puts the thread in a single-threaded apartment first: the mode cannot be changed
        // afterwards, so the scope's request for the other one fails.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        try {
            KYV::WindowsCom com;
            // Not FAIL(), which would return from the lambda and skip the CoUninitialize below.
            ADD_FAILURE() << "no exception";
        } catch (const KYV::lib_not_initialized_exception& e) {
            EXPECT_EQ(e.describe_simple(),
                      L"library is not initialized: library error: can't initialize COM subsystem");
            EXPECT_STREQ(e.function(), "WindowsCom");
        }
        // Balances only the test's own call: an initialisation that failed is not counted and must
        // not be undone.
        CoUninitialize();
    }).join();
}

}  // namespace
