// The six value lists that the preferences' properties offer in the options window's editors.
// Each list owns the item properties added to it.
#pragma once

#include <cstdint>

#include "ui/kyv_choice_list.h"

namespace KYV::shell {

struct ChoiceLists {
    // Built for the machine's memory limit (DetectMaxBufferSizeMB()).
    ChoiceLists();
    // Built for a given limit L in MiB: the buffer sizes run 1 .. 72, then 96 doubling while
    // below L, then L itself when the last size is below it.
    explicit ChoiceLists(int32_t maxBufferSizeMB);
    ChoiceLists(const ChoiceLists&) = delete;
    ChoiceLists& operator=(const ChoiceLists&) = delete;

    KYV::ChoiceList bufferSizes;                 // IntegerProperty items, MiB
    KYV::ChoiceList fontNames;                   // TextProperty items, face names
    KYV::ChoiceList fontSizes;                   // IntegerProperty items, points
    KYV::EnumeratedChoiceList textProtections;   // "None" 0, "Shadowed" 1, "Outlined" 2, "Blocked" 3
    KYV::EnumeratedChoiceList controlPositions;  // "Bottom" 0, "Top" 1
    KYV::EnumeratedChoiceList logFormats;        // "HTML" 0, "Text (tab delimited)" 1
};

// Appends count new items to list, in array order; the list owns them.
void CreateChoiceList(const int* values, int count, KYV::ChoiceList& list);
void CreateChoiceList(const wchar_t* const* texts, int count, KYV::ChoiceList& list);
// Items named by the texts, holding the values.
void CreateChoiceList(const int* values, const wchar_t* const* texts, int count,
                      KYV::EnumeratedChoiceList& list);

}  // namespace KYV::shell
