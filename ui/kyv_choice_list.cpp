/*
 * Supplies the captions and numbers of a drop-down from a vector of owned properties. A plain list
 * captions an item by its value, an enumerated one by its name. The name and data lookups call
 * ValidateIndex first, which a derived class may tighten.
 */
#include "ui/kyv_choice_list.h"

#include "ui/kyv_data_property.h"

namespace KYV {

ChoiceList::ChoiceList(int count) {
    // A negative count would turn into a huge size_t, so it reserves nothing.
    if (count > 0) reserve(size_t(count));
}

void ChoiceList::Dispose() {
    for (const DataProperty* item : *this) delete item;
    // Emptying the list lets the destructor run Dispose again without deleting an item twice.
    clear();
}

void ChoiceList::ValidateIndex(int) const {}

ChoiceList::~ChoiceList() { ChoiceList::Dispose(); }

int ChoiceList::GetCount() const { return static_cast<int>(size()); }

bool ChoiceList::IsEmpty() const { return empty(); }

const DataProperty* ChoiceList::GetItem(int index) const { return (*this)[size_t(index)]; }

void ChoiceList::AddItem(const DataProperty* item) { push_back(item); }

string& ChoiceList::GetItemName(int index, string& name) const {
    ValidateIndex(index);
    return GetItem(index)->GetValueAsText(name);
}

int ChoiceList::GetItemData(int index) const {
    ValidateIndex(index);
    return 0;
}

string& EnumeratedChoiceList::GetItemName(int index, string& name) const {
    ValidateIndex(index);
    return name = GetItem(index)->GetName();
}

int EnumeratedChoiceList::GetItemData(int index) const {
    ValidateIndex(index);
    const auto* item = dynamic_cast<const IntegerProperty*>(GetItem(index));
    return item ? item->GetValue() : 0;
}

}  // namespace KYV
