// The subtitle list that the video window draws: the items of a subtitle list plus how they look
// (colour, font, protection) and the two text pictures of the current item. The inherited dirty
// flag marks the pictures out of date.
#pragma once

#include <cstdint>

#include "common/dibsection.h"
#include "common/kyv_drawing.h"
#include "player/VideoSubtitle.h"

namespace KYV {

class VisualSubtitles : public Subtitles {
public:
    VisualSubtitles() = default;
    // The pictures have one owner each.
    VisualSubtitles(const VisualSubtitles&) = delete;
    VisualSubtitles& operator=(const VisualSubtitles&) = delete;
    ~VisualSubtitles() override = default;

    // Each setter but SetSpeaking marks the list dirty when the value changes.
    virtual uint32_t GetColor() const { return color; }
    virtual void SetColor(uint32_t value);
    virtual void SetFont(const string& face);
    virtual void SetFontSize(int size);
    virtual void SetBold(bool value);
    virtual void SetItalic(bool value);
    virtual void SetProtection(TextProtectionMode mode);
    virtual void SetSpeaking(bool value) { speaking = value; }

    uint32_t color = 65535;  // a Win32 colour value: yellow
    string font_face = L"Arial";
    int font_size = 16;
    bool bold = false;
    bool italic = false;  // kept and compared only
    TextProtectionMode protection = TextProtectionOutlined;
    bool speaking = false;            // subtitles are also spoken
    textual_dibsection text_bitmap;   // the mask, or the finished box when blocked
    textual_dibsection color_bitmap;  // the coloured text on black
};

}  // namespace KYV
