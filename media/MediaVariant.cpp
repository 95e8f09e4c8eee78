/*
 * Stores attribute values under their keys, each slot owning its value.
 */
#include "media/MediaVariant.h"

namespace KYV {

MediaVariant* MediaStreamAttributeList::SetValue(MediaStreamAttributeID key, MediaVariant* value) {
    std::unique_ptr<MediaVariant> owned(value);  // freed even when the map cannot grow
    std::unique_ptr<MediaVariant>& slot = m_values[key];
    // Destroys the previous value, so pointers obtained earlier for this key dangle from here on.
    slot = std::move(owned);
    return slot.get();
}

MediaVariant* MediaStreamAttributeList::Find(MediaStreamAttributeID key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : it->second.get();
}

}  // namespace KYV
