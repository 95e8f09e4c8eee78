/*
 * Stores settings as registry values below one open key and reads them back. Integers and booleans
 * are kept as REG_DWORD and texts as REG_SZ, while rectangles, colours and fonts become a sub-key
 * with one value for each part. The caller's variable comes in holding the default, and a part
 * that is missing or of another type leaves it as it was, whereas a failed write throws a const
 * char*. WindowsRegistryKey breaks each type down to the integer and text helpers of the unnamed
 * namespace, and ApplicationSettings forwards to one such key under HKEY_CURRENT_USER.
 */
#include "ui/kyv_registry.h"

#include <cstring>

namespace KYV {

namespace {
const char* const kCannotOpen = "cannot open or create registry key";
const char* const kCannotUpdate = "cannot update registry value";

// Lets callers pass null for "no sub-key": building a string from a null pointer is undefined, and
// an empty name opens the parent key itself.
const wchar_t* text_or_empty(const wchar_t* text) { return text ? text : L""; }

// The sub-key of a composite value: the sub-key, a backslash and the value name.
string composite_path(const wchar_t* subKey, const wchar_t* valueName) {
    // Sub-key "Main" and value name "Pos" give "Main\Pos"; with a null or empty sub-key the result
    // is just "Pos", with no leading backslash.
    string path = text_or_empty(subKey);
    if (!path.empty()) path += L'\\';
    return path + text_or_empty(valueName);
}

// A key closed at the end of its scope.
struct ScopedKey {
    HKEY key = nullptr;
    ~ScopedKey() {
        if (key) RegCloseKey(key);
    }
};

// Creates nothing: a missing sub-key simply gives false, which the read helpers take as "keep the
// default".
bool open_for_reading(HKEY parent, const wchar_t* subKey, ScopedKey& out) {
    return RegOpenKeyExW(parent, text_or_empty(subKey), 0, KEY_READ, &out.key) == ERROR_SUCCESS;
}

// Creates the sub-key, and any missing key on the way to it, when it is not there yet. The failure
// text is thrown as a const char*, so a handler must catch that type.
void open_for_writing(HKEY parent, const wchar_t* subKey, ScopedKey& out, const char* failure) {
    if (RegCreateKeyExW(parent, text_or_empty(subKey), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &out.key, nullptr) != ERROR_SUCCESS)
        throw failure;
}

// Changes value only when a REG_DWORD of exactly four bytes was read. A longer value makes the
// query fail because size offers only four bytes, and a shorter one is caught by the size test.
void read_int(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, int& value) {
    ScopedKey key;
    if (!open_for_reading(parent, subKey, key)) return;
    DWORD type = 0, stored = 0, size = sizeof stored;
    if (RegQueryValueExW(key.key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof stored)
        std::memcpy(&value, &stored, sizeof value);
}

void write_value(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, DWORD type, const void* data,
                 DWORD size) {
    ScopedKey key;
    open_for_writing(parent, subKey, key, kCannotUpdate);
    if (RegSetValueExW(key.key, valueName, 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw kCannotUpdate;
}

void write_int(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, int value) {
    DWORD stored = 0;
    // Copies the bits rather than the number, so negative values survive the trip: -1 is stored as
    // 0xFFFFFFFF and read_int turns it back into -1.
    std::memcpy(&stored, &value, sizeof stored);
    write_value(parent, subKey, valueName, REG_DWORD, &stored, sizeof stored);
}

// Asks for the size first, then reads into a buffer made to fit. The value may change between the
// two queries, so type and result are checked again; if it has grown, the second query fails and
// the caller's text stays.
void read_text(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, string& value) {
    ScopedKey key;
    if (!open_for_reading(parent, subKey, key)) return;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return;
    // The size is in bytes. "abc" with its null takes 8 bytes, giving 8 / 2 + 1 = 5 characters;
    // the extra one leaves room for the terminator and for an odd last byte.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = size;
    if (RegQueryValueExW(key.key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return;
    buffer.back() = L'\0';  // a stored text need not end in a null character
    // Copies up to the first null character, so the stored terminator does not become part of the
    // text.
    value = buffer.data();
}

void write_text(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, const string& value) {
    // REG_SZ data is counted in bytes with the terminating null included: "abc" is written as (3 +
    // 1) * 2 = 8 bytes.
    write_value(parent, subKey, valueName, REG_SZ, value.c_str(),
                DWORD((value.size() + 1) * sizeof(wchar_t)));
}

void read_bool(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, bool& value) {
    // The current value goes in as the default, so a missing entry gives it back unchanged; any
    // stored number other than 0 reads as true.
    int number = value ? 1 : 0;
    read_int(parent, subKey, valueName, number);
    value = number != 0;
}

// The four parts of a rectangle, read into or written from its fields.
template <class Fields>
void read_rect(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, Fields& rect) {
    const string path = composite_path(subKey, valueName);
    // The sides pass through int variables because read_int needs an int reference and the fields
    // of RECT are long. Each side has its own default: if only Left = 10 is stored, a rectangle of
    // 0, 0, 800, 600 becomes 10, 0, 800, 600.
    int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    read_int(parent, path.c_str(), L"Left", left);
    read_int(parent, path.c_str(), L"Top", top);
    read_int(parent, path.c_str(), L"Right", right);
    read_int(parent, path.c_str(), L"Bottom", bottom);
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
}

// Each side is a separate write that can throw, so a failure part way leaves the earlier sides
// already stored.
template <class Fields>
void write_rect(HKEY parent, const wchar_t* subKey, const wchar_t* valueName, const Fields& rect) {
    const string path = composite_path(subKey, valueName);
    write_int(parent, path.c_str(), L"Left", int(rect.left));
    write_int(parent, path.c_str(), L"Top", int(rect.top));
    write_int(parent, path.c_str(), L"Right", int(rect.right));
    write_int(parent, path.c_str(), L"Bottom", int(rect.bottom));
}
}  // namespace

// Both operations create the key when it is missing; they differ only in the access asked for. An
// object that was constructed therefore holds an open key.
WindowsRegistryKey::WindowsRegistryKey(HKEY root, const wchar_t* path, Operation operation) {
    const REGSAM access = operation == Write ? KEY_ALL_ACCESS : KEY_READ;
    if (RegCreateKeyExW(root, text_or_empty(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                        &m_key, nullptr) != ERROR_SUCCESS) {
        m_key = nullptr;
        throw kCannotOpen;
    }
}

WindowsRegistryKey::~WindowsRegistryKey() {
    if (m_key) RegCloseKey(m_key);
}

void WindowsRegistryKey::GetValue(bool& value, const wchar_t* subKey, const wchar_t* valueName) const {
    read_bool(m_key, subKey, valueName, value);
}

void WindowsRegistryKey::GetValue(int& value, const wchar_t* subKey, const wchar_t* valueName) const {
    read_int(m_key, subKey, valueName, value);
}

void WindowsRegistryKey::GetValue(string& value, const wchar_t* subKey, const wchar_t* valueName) const {
    read_text(m_key, subKey, valueName, value);
}

// An unsigned long is treated as a Win32 colour, not as a plain number: red is in the lowest byte,
// then green, then blue. 0x0000FF80 splits into red 128, green 255 and blue 0, and these are the
// defaults for parts not stored.
void WindowsRegistryKey::GetValue(unsigned long& colour, const wchar_t* subKey,
                                  const wchar_t* valueName) const {
    const string path = composite_path(subKey, valueName);
    int red = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), blue = int((colour >> 16) & 0xFF);
    read_int(m_key, path.c_str(), L"Red", red);
    read_int(m_key, path.c_str(), L"Green", green);
    read_int(m_key, path.c_str(), L"Blue", blue);
    // Only the low byte of each part is kept, so a stored 256 counts as 0 and cannot spill into
    // the next part. The top byte of the result is 0 even when nothing was stored.
    colour =
        (unsigned long)(red & 0xFF) | (unsigned long)(green & 0xFF) << 8 | (unsigned long)(blue & 0xFF) << 16;
}

void WindowsRegistryKey::GetValue(RGBAColor& colour, const wchar_t* subKey, const wchar_t* valueName) const {
    const string path = composite_path(subKey, valueName);
    int red = colour.ByteR(), green = colour.ByteG(), blue = colour.ByteB(), alpha = colour.ByteA();
    read_int(m_key, path.c_str(), L"Red", red);
    read_int(m_key, path.c_str(), L"Green", green);
    read_int(m_key, path.c_str(), L"Blue", blue);
    read_int(m_key, path.c_str(), L"Alpha", alpha);
    // The parts are stored as bytes but the constructor is given fractions of 1: a stored 51
    // becomes 51 / 255.0 = 0.2.
    colour = RGBAColor(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

void WindowsRegistryKey::GetValue(RECT& rect, const wchar_t* subKey, const wchar_t* valueName) const {
    read_rect(m_key, subKey, valueName, rect);
}

void WindowsRegistryKey::GetValue(Rect& rect, const wchar_t* subKey, const wchar_t* valueName) const {
    read_rect(m_key, subKey, valueName, rect);
}

// The five parts are read independently, so a font stored without "Leading", for instance, keeps
// the caller's leading and takes the rest from the registry.
void WindowsRegistryKey::GetValue(Font& font, const wchar_t* subKey, const wchar_t* valueName) const {
    const string path = composite_path(subKey, valueName);
    read_text(m_key, path.c_str(), L"Name", font.faceName);
    read_bool(m_key, path.c_str(), L"Bold", font.bold);
    read_bool(m_key, path.c_str(), L"Italic", font.italic);
    read_int(m_key, path.c_str(), L"Size", font.size);
    read_int(m_key, path.c_str(), L"Leading", font.leading);
}

void WindowsRegistryKey::SetValue(bool value, const wchar_t* subKey, const wchar_t* valueName) {
    write_int(m_key, subKey, valueName, value ? 1 : 0);
}

void WindowsRegistryKey::SetValue(int value, const wchar_t* subKey, const wchar_t* valueName) {
    write_int(m_key, subKey, valueName, value);
}

void WindowsRegistryKey::SetValue(const string& value, const wchar_t* subKey, const wchar_t* valueName) {
    write_text(m_key, subKey, valueName, value);
}

// Writes the three parts that the matching GetValue reads; the top byte of the colour is not
// stored.
void WindowsRegistryKey::SetValue(unsigned long colour, const wchar_t* subKey, const wchar_t* valueName) {
    const string path = composite_path(subKey, valueName);
    write_int(m_key, path.c_str(), L"Red", int(colour & 0xFF));
    write_int(m_key, path.c_str(), L"Green", int((colour >> 8) & 0xFF));
    write_int(m_key, path.c_str(), L"Blue", int((colour >> 16) & 0xFF));
}

void WindowsRegistryKey::SetValue(RGBAColor colour, const wchar_t* subKey, const wchar_t* valueName) {
    const string path = composite_path(subKey, valueName);
    write_int(m_key, path.c_str(), L"Red", colour.ByteR());
    write_int(m_key, path.c_str(), L"Green", colour.ByteG());
    write_int(m_key, path.c_str(), L"Blue", colour.ByteB());
    write_int(m_key, path.c_str(), L"Alpha", colour.ByteA());
}

void WindowsRegistryKey::SetValue(const RECT& rect, const wchar_t* subKey, const wchar_t* valueName) {
    write_rect(m_key, subKey, valueName, rect);
}

void WindowsRegistryKey::SetValue(const Rect& rect, const wchar_t* subKey, const wchar_t* valueName) {
    write_rect(m_key, subKey, valueName, rect);
}

// The names and types must match those in GetValue for Font, since a part stored under another
// name or type would be ignored there and the default kept.
void WindowsRegistryKey::SetValue(const Font& font, const wchar_t* subKey, const wchar_t* valueName) {
    const string path = composite_path(subKey, valueName);
    write_text(m_key, path.c_str(), L"Name", font.faceName);
    write_int(m_key, path.c_str(), L"Bold", font.bold ? 1 : 0);
    write_int(m_key, path.c_str(), L"Italic", font.italic ? 1 : 0);
    write_int(m_key, path.c_str(), L"Size", font.size);
    write_int(m_key, path.c_str(), L"Leading", font.leading);
}

// Removes a single value. Rectangles, colours and fonts are stored as a sub-key of that name, so
// their parts are not removed by this call.
void WindowsRegistryKey::DeleteValue(const wchar_t* subKey, const wchar_t* valueName) {
    ScopedKey key;
    if (RegOpenKeyExW(m_key, text_or_empty(subKey), 0, KEY_SET_VALUE, &key.key) != ERROR_SUCCESS)
        return;  // no sub-key, no value
    const LONG result = RegDeleteValueW(key.key, valueName);
    // A value that is already absent counts as deleted; other failures throw.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) throw kCannotUpdate;
}

void WindowsRegistryKey::EnumValueNames(const wchar_t* subKey, std::vector<string>& names) const {
    names.clear();
    ScopedKey key;
    if (!open_for_reading(m_key, subKey, key)) return;
    // Value names are at most 16383 characters.
    std::vector<wchar_t> name(16384);
    for (DWORD index = 0;; ++index) {
        // The call takes the buffer size in length and returns the name's length without its null,
        // so it has to be set again on each pass.
        DWORD length = DWORD(name.size());
        if (RegEnumValueW(key.key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name.data(), length);
    }
}

// Opens the sub-key with open_for_writing, so unlike EnumValueNames it creates a missing one,
// which then yields 0 names, and throws when the key cannot be opened.
int WindowsRegistryKey::EnumKeys(const wchar_t* subKey, std::vector<string>& names) const {
    names.clear();
    ScopedKey key;
    open_for_writing(m_key, subKey, key, kCannotOpen);
    // Key names are at most 255 characters, so every name fits whole.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        const LONG result = RegEnumKeyExW(key.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // Running out of keys ends the loop, as does any other error; ERROR_MORE_DATA only skips
        // that one name and goes on with the next index.
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
        if (result == ERROR_SUCCESS) names.emplace_back(name, length);
    }
    return static_cast<int>(names.size());
}

// Throws what the WindowsRegistryKey constructor throws when the key cannot be opened or created.
ApplicationSettings::ApplicationSettings(const string& path, Operation operation)
    : m_key(std::make_unique<WindowsRegistryKey>(
          HKEY_CURRENT_USER, path.c_str(),
          operation == Read ? WindowsRegistryKey::Read : WindowsRegistryKey::Write)) {}

ApplicationSettings::~ApplicationSettings() = default;

// This and the forwarders below pass c_str pointers, which are never null: an empty sub-key means
// the application's own key, and an empty value name means that key's default value.
void ApplicationSettings::GetValue(bool& value, const string& subKey, const string& valueName) const {
    m_key->GetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::GetValue(int& value, const string& subKey, const string& valueName) const {
    m_key->GetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::GetValue(string& value, const string& subKey, const string& valueName) const {
    m_key->GetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::GetValue(Font& value, const string& subKey, const string& valueName) const {
    m_key->GetValue(value, subKey.c_str(), valueName.c_str());
}

// Picked for COLORREF variables, so the value is read as the parts Red, Green and Blue and not as
// one number.
void ApplicationSettings::GetValue(unsigned long& value, const string& subKey,
                                   const string& valueName) const {
    m_key->GetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::GetValue(RECT& value, const string& subKey, const string& valueName) const {
    m_key->GetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::SetValue(bool value, const string& subKey, const string& valueName) {
    m_key->SetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::SetValue(int value, const string& subKey, const string& valueName) {
    m_key->SetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::SetValue(const string& value, const string& subKey, const string& valueName) {
    m_key->SetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::SetValue(const Font& value, const string& subKey, const string& valueName) {
    m_key->SetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::SetValue(unsigned long value, const string& subKey, const string& valueName) {
    m_key->SetValue(value, subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::SetValue(const RECT& value, const string& subKey, const string& valueName) {
    m_key->SetValue(value, subKey.c_str(), valueName.c_str());
}

// Does nothing when the sub-key cannot be opened or the value is not there.
void ApplicationSettings::DeleteValue(const string& subKey, const string& valueName) {
    m_key->DeleteValue(subKey.c_str(), valueName.c_str());
}

void ApplicationSettings::EnumValueNames(const string& subKey, std::vector<string>& names) const {
    m_key->EnumValueNames(subKey.c_str(), names);
}

// Replaces the contents of names and returns how many there are; the sub-key exists afterwards
// even if it did not before.
int ApplicationSettings::EnumKeys(const string& subKey, std::vector<string>& names) const {
    return m_key->EnumKeys(subKey.c_str(), names);
}

}  // namespace KYV
