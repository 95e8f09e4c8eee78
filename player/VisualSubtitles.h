// The subtitle list that the video window draws: the items of a subtitle list plus how they look
// (colour, font, protection) and the two text pictures of the current item.
//
// The inherited dirty flag keeps its meaning for the editor, "changed since loaded or saved": every
// SetDirty(true) (an edit, a setting, a new visible width) also marks the pictures out of date, but
// drawing clears only the pictures' own mark, so playing never hides unsaved edits.
//
// The pictures: for the styles none, shadowed and outlined, text_bitmap is a mask (white, with the
// text and its protection black) and color_bitmap the coloured text with its protection on black,
// so that the mask ANDed and the colour ORed onto a picture replace only the letters and their
// protection; for the blocked style text_bitmap is the finished opaque box.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/dibsection.h"
#include "common/kyv_drawing.h"
#include "media/VideoSubtitle.h"

namespace KYV {

class VisualSubtitles : public Subtitles {
public:
    VisualSubtitles() = default;
    // The pictures have one owner each.
    VisualSubtitles(const VisualSubtitles&) = delete;
    VisualSubtitles& operator=(const VisualSubtitles&) = delete;
    ~VisualSubtitles() override = default;

    // Moves `current` past the items that end before time t (seconds, the items' time base) and
    // prepares the pictures of the current item when they are out of date, its text wrapped at
    // blanks and line breaks into lines narrower than maxWidth pixels, each line centred. True when
    // it drew them anew. The list running out leaves `current` null until the next Seek.
    virtual bool Render(HDC dc, double t, int maxWidth);
    // Each setter but SetSpeaking marks the list dirty when the value changes.
    virtual uint32_t GetColor() const { return color; }
    virtual void SetColor(uint32_t value);
    virtual void SetFont(const string& face);
    virtual void SetFontSize(int size);
    virtual void SetBold(bool value);
    virtual void SetItalic(bool value);
    virtual void SetProtection(TextProtectionMode mode);
    virtual void SetSpeaking(bool value) { speaking = value; }
    void SetDirty(bool flag) override;

    uint32_t color = 65535;  // a Win32 colour value: yellow
    string font_face = L"Arial";
    int font_size = 16;
    bool bold = false;
    bool italic = false;  // kept and compared only
    TextProtectionMode protection = TextProtectionOutlined;
    bool speaking = false;            // subtitles are also spoken
    textual_dibsection text_bitmap;   // the mask, or the finished box when blocked
    textual_dibsection color_bitmap;  // the coloured text on black

    // The pictures hold text (an item of blanks only gives none) and can be drawn.
    bool HasPicture() const { return has_text && text_bitmap.exists(); }

private:
    // Lines of the current item's text no wider than maxWidth, measured on text_bitmap.
    std::vector<string> wrapped_lines(int maxWidth);
    void draw_pictures(const std::vector<string>& lines, const std::vector<int>& widths, int lineHeight);

    bool has_text = false;
    bool picture_dirty = true;  // the pictures do not show the current item with the settings
};

}  // namespace KYV
