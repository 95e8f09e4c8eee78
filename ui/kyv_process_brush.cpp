/*
 * Looks the colour up in a map shared by the whole process under a mutex; a new entry starts null,
 * which triggers creation.
 */
#include "ui/kyv_process_brush.h"

#include <map>
#include <mutex>

namespace KYV {

HBRUSH ProcessBrush(COLORREF colour) {
    static std::mutex lock;
    static std::map<COLORREF, HBRUSH> brushes;
    std::lock_guard<std::mutex> guard(lock);
    HBRUSH& brush = brushes[colour];
    if (brush == nullptr) brush = CreateSolidBrush(colour);
    return brush;
}

}  // namespace KYV
