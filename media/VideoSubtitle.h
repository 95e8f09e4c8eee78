// Timed texts beside a video: subtitles drawn over the picture and narration spoken through the
// speech interface, both read from and written to SRT files.
#pragma once

#include <vector>

#include "common/kyv_string.h"
#include "common/kyv_time.h"

namespace KYV {

class FileByteStream;
class IByteStream;

// One timed text. Only the three-argument constructor checks that the end is not before the start.
class VideoSubtitle {
public:
    VideoSubtitle() = default;
    // Throws data_exception "bad subtitle timing" when end is before start.
    VideoSubtitle(const string& text, const Time& start, const Time& end);
    VideoSubtitle(const VideoSubtitle& other) = default;
    VideoSubtitle& operator=(const VideoSubtitle& other) = default;
    // Moved, not copied, as a list's items are sorted or its room grows.
    VideoSubtitle(VideoSubtitle&& other) = default;
    VideoSubtitle& operator=(VideoSubtitle&& other) = default;
    virtual ~VideoSubtitle() = default;

    const string& GetText() const { return m_text; }
    const Time& GetStartTime() const { return m_start; }
    const Time& GetEndTime() const { return m_end; }
    void SetText(const string& text) { m_text = text; }
    void SetStartTime(const Time& start) { m_start = start; }
    void SetEndTime(const Time& end) { m_end = end; }
    // The end becomes the start plus the duration.
    void SetDuration(const Time& duration);
    Time Duration() const;

    // Something to show or speak: a text and an end strictly after the start.
    bool Exists() const;
    // Items that only touch (one ends where the other starts) do not intersect.
    bool Intersects(const VideoSubtitle& other) const;
    // Both ends included.
    bool Intersects(const Time& time) const;
    // By start time: the order of the list.
    bool operator<(const VideoSubtitle& other) const;

private:
    string m_text;
    Time m_start;
    Time m_end;
};

// An ordered list of items that never intersect, with a playback cursor.
//
// `current` points into the items, so every change of the items clears it. The three playback
// fields are public: the display code, the narration code and the playlist narrator read and set
// them directly. Calls between the operations go through the virtual table.
class Subtitles {
public:
    Subtitles() = default;
    // A copy's `current` designates the copy's own item at the same position.
    Subtitles(const Subtitles& other);
    Subtitles& operator=(const Subtitles& other);
    virtual ~Subtitles() = default;

    // The items of from replace this list's, without a copy; from is left empty. Both lose their
    // `current` and start their cursors again; this list is marked dirty (what its users drew of
    // the old items is out of date) and then takes from's flag.
    void TakeItems(Subtitles& from);
    // Empties the list as taking the items of an empty list does; many items are freed on the
    // disposal thread (common/kyv_disposal.h) instead of this one (here when it cannot take them).
    // Throws nothing.
    void DisposeItems() noexcept;

    // No two items intersect, and `current`, when set on a non-empty list, is one of the items.
    virtual bool IsValid() const;
    // Appends the items of an SRT file: UTF-16 with a byte-order mark, UTF-8 with or without one,
    // else 8-bit text. An entry starts at an index line followed by a times line; its text runs
    // until the next entry and may span several lines, but an entry without a text, or a times
    // line without its index, is an error. Malformed files throw data_exception (entries read
    // before the fault stay), a file cut short unexpected_eof_exception; the message begins with
    // the file's name and the line ("x.srt, line 12: ").
    virtual void LoadSRT(const string& path);
    // The same over the whole of a stream (from its first byte), which the caller keeps; the
    // messages name the last element of the stream's file name.
    void LoadSRT(IByteStream& stream);
    // Writes the list as UTF-16 SRT through a temporary file beside the target that replaces it
    // only once complete; deletes the target when the list is empty. An item without text is
    // refused before anything is written.
    virtual void SaveSRT(const string& path);
    virtual int Count() const;
    virtual bool Exists() const;
    // The item covering the time; its index (or -1) goes to *index when index is not null.
    // Throws data_exception "subtitle not found" when no item covers the time.
    virtual VideoSubtitle& Get(const Time& time, int* index);
    // Throws data_exception "subtitle not found" for an index outside the list.
    virtual VideoSubtitle& Get(int index);
    virtual const VideoSubtitle& GetConst(int index) const;
    // Index of the first item with start <= time <= end, else -1.
    virtual int GetIndex(const Time& time) const;
    // Throws data_exception "cannot add subtitle; temporal overlap" when the item intersects one.
    virtual void Add(const VideoSubtitle& item);
    // Removes the item covering the time; nothing when none does.
    virtual void Remove(const Time& time);
    // An index outside the list changes nothing.
    virtual void Remove(int index);
    // Throws exception "replacement subtitle overlaps existing subtitle" and changes nothing when
    // the new item would intersect an item other than the one at the old item's start (the item
    // starting there, else the first covering that time).
    virtual void Replace(const VideoSubtitle& oldItem, const VideoSubtitle& newItem);
    virtual bool CanAdd(const VideoSubtitle& item) const;
    virtual bool CanReplace(const VideoSubtitle& oldItem, const VideoSubtitle& newItem) const;
    // By start time; clears `current`, leaves `cursor`.
    virtual void Sort();
    // Puts the cursor on the first item that ends after the time and makes that item current
    // (keeping `current` when the cursor did not move).
    virtual void Seek(const Time& time);
    // The item at the cursor, advancing it; null at the end.
    virtual VideoSubtitle* GetNext();
    virtual bool IsDirty() const;
    virtual void SetDirty(bool dirty);

    VideoSubtitle* current = nullptr;  // the item playback is on; points into the items
    int last_rendered = -1;            // index of the item last prepared for display or speech
    int cursor = 0;                    // index of the item GetNext hands out next

protected:
    // The stable sort of an unsorted list, counted as a reader's work; a count that throws leaves
    // the items as they were.
    void SortCounted();

    std::vector<VideoSubtitle> items;  // ascending start after every Add, Sort and LoadSRT
    bool dirty = true;                 // changed since loaded or saved, or picture out of date
};

// Every narration list has this type.
class SpokenSubtitles : public Subtitles {
public:
    SpokenSubtitles() = default;
    ~SpokenSubtitles() override = default;
};

// Reads one SRT time stamp "hh:mm:ss,mss" into time (days and nanoseconds untouched). index only
// goes into the messages. Throws data_exception, or range_check_exception for 24 hours or more.
void parse_time(int index, const string& text, Time& time);
// Writes the text's UTF-16 code units in the machine's byte order, without terminator.
void WriteText(FileByteStream& stream, string text);

}  // namespace KYV
