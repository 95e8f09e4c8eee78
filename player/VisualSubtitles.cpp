/*
 * Turns the current subtitle into pictures. Setters and edits mark the pictures out of date
 * through SetDirty; Render then skips expired items, wraps and measures the text on text_bitmap's
 * device context, sizes that bitmap to fit and has the lines drawn. The measuring needs the bitmap
 * to exist with the current font, so it is created before the text is wrapped.
 */
#include "player/VisualSubtitles.h"

#include <algorithm>

#include "common/kyv_drawing.h"

namespace KYV {

namespace {

// An equal value returns early, so setting the same look again costs no redraw. SetDirty is
// virtual: the call through the base reference also reaches picture_dirty.
template <class T>
void set_marking_dirty(Subtitles& list, T& field, const T& value) {
    if (field == value) return;
    field = value;
    list.SetDirty(true);
}

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The paragraphs of a text whose lines were joined with line breaks; carriage returns dropped.
std::vector<string> paragraphs(const string& text) {
    // Starting with one element, an empty text gives one empty paragraph, and "a\r\nb" gives "a"
    // and "b".
    std::vector<string> out(1);
    for (wchar_t c : text) {
        if (c == L'\n')
            out.emplace_back();
        else if (c != L'\r')
            out.back() += c;
    }
    return out;
}

}  // namespace

void VisualSubtitles::SetColor(uint32_t value) { set_marking_dirty(*this, color, value); }
void VisualSubtitles::SetFont(const string& face) { set_marking_dirty(*this, font_face, face); }
void VisualSubtitles::SetFontSize(int size) { set_marking_dirty(*this, font_size, size); }
void VisualSubtitles::SetBold(bool value) { set_marking_dirty(*this, bold, value); }
void VisualSubtitles::SetItalic(bool value) { set_marking_dirty(*this, italic, value); }
void VisualSubtitles::SetProtection(TextProtectionMode mode) { set_marking_dirty(*this, protection, mode); }

void VisualSubtitles::SetDirty(bool flag) {
    Subtitles::SetDirty(flag);
    // Clearing the flag, as after a save, leaves picture_dirty alone, so a pending redraw is not
    // lost.
    if (flag) picture_dirty = true;
}

bool VisualSubtitles::Render(HDC, double t, int maxWidth) {
    if (current == nullptr) return false;
    bool changed = false;
    // An item ending exactly at t stays current. The start time is not tested, so an item's
    // pictures can be ready before it is due.
    while (t > current->GetEndTime().TotalSeconds()) {
        current = GetNext();
        if (current == nullptr) return false;
        changed = true;
    }
    // maxWidth is not compared here: a caller with a new width must mark the list dirty to get the
    // text wrapped again.
    if (!changed && !picture_dirty && text_bitmap.exists() && cursor == last_rendered + 1) return false;

    if (!text_bitmap.exists() || picture_dirty) {
        // A section keeps its font while its size stays, so after a change of face, size or
        // weight both pictures are made afresh and take the current font.
        text_bitmap.destroy();
        color_bitmap.destroy();
        // The 10 by 10 size is provisional; this bitmap only supplies a device context with the
        // font for measuring.
        text_bitmap.create(10, 10, font_face, font_size, bold);
    }
    const std::vector<string> lines = wrapped_lines(maxWidth);
    std::vector<int> widths;
    int lineHeight = 0, widest = 0;
    for (const string& line : lines) {
        SIZE extent{};
        GetTextExtentPoint32W(text_bitmap.dc(), line.c_str(), static_cast<int>(line.size()), &extent);
        widths.push_back(extent.cx);
        lineHeight = std::max(lineHeight, static_cast<int>(extent.cy));
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    has_text = !lines.empty() && widest > 0;
    if (has_text) {
        const int count = static_cast<int>(lines.size());
        // With a widest line of 200 and a line height of 20, two lines get 220 by 44 pixels: 10
        // spare on either side, 2 above and below.
        text_bitmap.create(widest + lineHeight, count * lineHeight + 4, font_face, font_size, bold);
        SetBkMode(text_bitmap.dc(), TRANSPARENT);
        draw_pictures(lines, widths, lineHeight);
    }
    // Recorded even without text, so an item of zero width is not measured again on every call.
    last_rendered = cursor - 1;
    picture_dirty = false;
    return true;
}

std::vector<string> VisualSubtitles::wrapped_lines(int maxWidth) {
    // Lines the author broke stay broken; each is wrapped at its blanks.
    std::vector<string> lines, part;
    for (const string& paragraph : paragraphs(current->GetText())) {
        SingleLineToMultiple(paragraph, maxWidth, part, GdiTextWidth, text_bitmap.dc());
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

void VisualSubtitles::draw_pictures(const std::vector<string>& lines, const std::vector<int>& widths,
                                    int lineHeight) {
    // Black text gets white protection and other colours get black, so the two never coincide.
    const COLORREF protectionColour = color == kBlack ? kWhite : kBlack;
    const int width = text_bitmap.width();
    auto place = [&](size_t j, int& x, int& y) {
        x = (width - widths[j]) / 2;
        y = static_cast<int>(j) * lineHeight + 2;
    };
    HDC mask = text_bitmap.dc();
    int x = 0, y = 0;
    if (protection == TextProtectionBlocked) {
        clear(mask, protectionColour);
        SetTextColor(mask, color);
        for (size_t j = 0; j < lines.size(); ++j) {
            place(j, x, y);
            TextOutW(mask, x, y, lines[j].c_str(), static_cast<int>(lines[j].size()));
        }
        return;
    }
    clear(mask, kWhite);
    for (size_t j = 0; j < lines.size(); ++j) {
        place(j, x, y);
        draw_text(mask, lines[j].c_str(), x, y, kBlack, kBlack, protection);
    }
    // Same size and same positions as the mask, so the two pictures line up pixel for pixel.
    color_bitmap.create(text_bitmap.width(), text_bitmap.height(), font_face, font_size, bold);
    HDC colour = color_bitmap.dc();
    SetBkMode(colour, TRANSPARENT);
    clear(colour, kBlack);
    for (size_t j = 0; j < lines.size(); ++j) {
        place(j, x, y);
        draw_text(colour, lines[j].c_str(), x, y, color, protectionColour, protection);
    }
}

}  // namespace KYV
