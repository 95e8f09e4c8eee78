// Helpers of the playlist tests: a listener that records what it hears, entry builders and
// playlist-file bytes in each encoding.
#pragma once

#include <string>
#include <vector>

#include "common/kyv_notify.h"
#include "playlist/Playlist.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace kyvtest {

struct Notification {
    int code;
    void* data;
    bool operator==(const Notification&) const = default;
};

class RecordingListener : public KYV::Listener {
public:
    void OnNotify(KYV::Broadcaster&, int code, void* data) override { heard.push_back({code, data}); }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Notification& n : heard) out.push_back(n.code);
        return out;
    }
    std::vector<Notification> heard;
};

// Codes the tests give a playlist: change, selection, clean.
constexpr int kChange = 10;
constexpr int kSelection = 20;
constexpr int kClean = 30;

inline KYV::PlaylistItem entry(const std::wstring& name, const std::wstring& reference = L"",
                               bool enabled = true) {
    KYV::PlaylistItem item;
    item.SetName(name);
    item.SetReference(reference);
    item.Enable(enabled);
    item.SetDirty(false);
    return item;
}

// A list from names; a name ending in "*" is selected (the "*" is not part of the name).
inline void fill(KYV::Playlist& list, const std::vector<std::wstring>& names) {
    for (const std::wstring& spec : names) {
        bool selected = !spec.empty() && spec.back() == L'*';
        KYV::PlaylistItem item = entry(selected ? spec.substr(0, spec.size() - 1) : spec);
        item.Select(selected);
        list.Add(item, false);
    }
    list.SetDirty(false, false);
}

// The list in the notation of fill.
inline std::vector<std::wstring> shape(const KYV::Playlist& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetConstAt(i).GetName() + (list.GetConstAt(i).IsSelected() ? L"*" : L""));
    return out;
}

inline Bytes utf16le(const std::wstring& text, bool mark = true) {
    Bytes out;
    if (mark) out = {0xFF, 0xFE};
    for (wchar_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

inline Bytes utf16be(const std::wstring& text) {
    Bytes out = {0xFE, 0xFF};
    for (wchar_t c : text) {
        out.push_back(static_cast<unsigned char>(c >> 8));
        out.push_back(static_cast<unsigned char>(c & 0xFF));
    }
    return out;
}

// One byte per character; the text must hold only characters below 256.
inline Bytes eight_bit(const std::wstring& text) {
    Bytes out;
    for (wchar_t c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

}  // namespace kyvtest
