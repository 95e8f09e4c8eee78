#include "player/VisualSubtitles.h"

namespace KYV {

namespace {
template <class T>
void set_marking_dirty(Subtitles& list, T& field, const T& value) {
    if (field == value) return;
    field = value;
    list.SetDirty(true);
}
}  // namespace

void VisualSubtitles::SetColor(uint32_t value) { set_marking_dirty(*this, color, value); }
void VisualSubtitles::SetFont(const string& face) { set_marking_dirty(*this, font_face, face); }
void VisualSubtitles::SetFontSize(int size) { set_marking_dirty(*this, font_size, size); }
void VisualSubtitles::SetBold(bool value) { set_marking_dirty(*this, bold, value); }
void VisualSubtitles::SetItalic(bool value) { set_marking_dirty(*this, italic, value); }
void VisualSubtitles::SetProtection(TextProtectionMode mode) { set_marking_dirty(*this, protection, mode); }

}  // namespace KYV
