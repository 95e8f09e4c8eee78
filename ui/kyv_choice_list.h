#pragma once
// The values a property offers in its editor's drop-down list. A choice list
// owns its items: Dispose (and the destructor) deletes them.

#include <vector>

#include "common/kyv_string.h"

namespace KYV {

class DataProperty;

class ChoiceList : public std::vector<const DataProperty*> {
public:
    ChoiceList() = default;
    // Room reserved for count items.
    explicit ChoiceList(int count);
    // Copies would delete the same items twice.
    ChoiceList(const ChoiceList&) = delete;
    ChoiceList& operator=(const ChoiceList&) = delete;

    // Deletes every item and empties the list.
    virtual void Dispose();
    // Accepts every index.
    virtual void ValidateIndex(int index) const;
    virtual ~ChoiceList();
    virtual int GetCount() const;
    virtual bool IsEmpty() const;
    // Unchecked index.
    virtual const DataProperty* GetItem(int index) const;
    // Takes ownership of the item.
    virtual void AddItem(const DataProperty* item);
    // The item's value as text.
    virtual string& GetItemName(int index, string& name) const;
    // 0 for a plain list.
    virtual int GetItemData(int index) const;
};

// Numbered captions: each item is an IntegerProperty whose name is the caption and whose
// value is the number the choice stands for.
class EnumeratedChoiceList : public ChoiceList {
public:
    EnumeratedChoiceList() = default;
    explicit EnumeratedChoiceList(int count) : ChoiceList(count) {}

    // The item's name.
    string& GetItemName(int index, string& name) const override;
    // The item's integer value (0 for an item that is not an integer property).
    int GetItemData(int index) const override;
};

}  // namespace KYV
