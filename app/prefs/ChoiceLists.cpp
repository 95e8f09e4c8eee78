/*
 * Fills the lists of choices that the preferences offer. The constructor taking a limit does the
 * work, and the default one only supplies the detected limit. Fixed tables go through the
 * CreateChoiceList overloads, which differ in whether an item gets a value, a text or both. Only
 * the buffer sizes depend on the machine: they start from a fixed table and are extended up to the
 * limit.
 */
#include "app/prefs/ChoiceLists.h"

#include <iterator>

#include "app/prefs/MemorySizing.h"
#include "ui/kyv_data_property.h"

namespace KYV::shell {

namespace {

const int kFixedBufferSizes[] = {1, 2, 4, 6, 8, 12, 16, 20, 24, 32, 40, 48, 56, 64, 72};
const wchar_t* const kFontNames[] = {L"Arial",
                                     L"Comic Sans MS",
                                     L"Franklin Gothic Medium",
                                     L"Georgia",
                                     L"Lucida Sans Unicode",
                                     L"Microsoft Sans Serif",
                                     L"Segoe UI",
                                     L"Tahoma",
                                     L"Times New Roman",
                                     L"Trebuchet MS",
                                     L"Verdana"};
const int kFontSizes[] = {9, 10, 11, 12, 14, 16, 18, 20, 24, 30, 36, 42, 48, 56, 64, 72};
const int kTextProtectionValues[] = {0, 1, 2, 3};
const wchar_t* const kTextProtectionNames[] = {L"None", L"Shadowed", L"Outlined", L"Blocked"};
const int kPositionValues[] = {0, 1};
const wchar_t* const kPositionNames[] = {L"Bottom", L"Top"};
const int kLogFormatValues[] = {0, 1};
const wchar_t* const kLogFormatNames[] = {L"HTML", L"Text (tab delimited)"};

void add_integer(int value, KYV::ChoiceList& list) {
    // The list becomes the owner, so the item is not deleted here.
    auto* item = new KYV::IntegerProperty;
    item->SetValue(value);
    list.AddItem(item);
}

}  // namespace

ChoiceLists::ChoiceLists() : ChoiceLists(int32_t(DetectMaxBufferSizeMB())) {}

ChoiceLists::ChoiceLists(int32_t maxBufferSizeMB) {
    CreateChoiceList(kFixedBufferSizes, int(std::size(kFixedBufferSizes)), bufferSizes);
    // Doubling from 96 while below the limit; 64-bit so that a huge limit cannot overflow.
    int64_t last = kFixedBufferSizes[std::size(kFixedBufferSizes) - 1];
    // With a limit of 1000 this adds 96, 192, 384 and 768. Each size is below an int32_t limit, so
    // the cast to int loses nothing.
    for (int64_t size = 96; size < maxBufferSizeMB; size *= 2) {
        add_integer(int(size), bufferSizes);
        last = size;
    }
    // Offers the limit itself without a duplicate: 1000 follows 768, and a limit of exactly 768 is
    // added here once because the loop stopped at 384. A limit of 64 adds nothing, and the fixed
    // sizes up to 72 stay in the list.
    if (last < maxBufferSizeMB) add_integer(maxBufferSizeMB, bufferSizes);

    CreateChoiceList(kFontNames, int(std::size(kFontNames)), fontNames);
    CreateChoiceList(kFontSizes, int(std::size(kFontSizes)), fontSizes);
    // The count comes from the values table alone, so the names table needs as many entries in the
    // same order: index 2 pairs the value 2 with "Outlined".
    CreateChoiceList(kTextProtectionValues, kTextProtectionNames, int(std::size(kTextProtectionValues)),
                     textProtections);
    CreateChoiceList(kPositionValues, kPositionNames, int(std::size(kPositionValues)), controlPositions);
    CreateChoiceList(kLogFormatValues, kLogFormatNames, int(std::size(kLogFormatValues)), logFormats);
}

// Nothing is cleared first, so items go after those already in the list; a count of zero adds
// none.
void CreateChoiceList(const int* values, int count, KYV::ChoiceList& list) {
    for (int i = 0; i < count; ++i) add_integer(values[i], list);
}

void CreateChoiceList(const wchar_t* const* texts, int count, KYV::ChoiceList& list) {
    for (int i = 0; i < count; ++i) {
        auto* item = new KYV::TextProperty;
        item->SetValue(texts[i]);
        list.AddItem(item);
    }
}

void CreateChoiceList(const int* values, const wchar_t* const* texts, int count,
                      KYV::EnumeratedChoiceList& list) {
    for (int i = 0; i < count; ++i) {
        auto* item = new KYV::IntegerProperty;
        item->SetName(texts[i]);
        item->SetValue(values[i]);
        list.AddItem(item);
    }
}

}  // namespace KYV::shell
