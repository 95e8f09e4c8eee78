// The HTML log: one table row per event, coloured by severity. Event texts are
// escaped; "[$href:...]" tags in a message become links, and a picture appears
// only when the event carries one from the explicit picture call.

#include <atomic>
#include <cstring>
#include <vector>

#include "common/kyv_string.h"
#include "common/logger/KYVLoggerOutputs.h"

namespace KYV {

namespace {

// This is a printf format with one %s for the heading, so a percent sign added to the styles must
// be doubled. The tr classes apply to rows whose lower-case severity name matches, and the
// Severity heading spans two columns, the number and the name.
const char kStyleAndHeading[] =
    "<style>\r\ntd\r\n{\r\npadding-right:10px;\r\nfont-family:Tahoma;\r\nfont-size:12px;\r\n}\r\n"
    "td.head { font-weight:bold; }\r\ntd.number { text-align:right; }\r\ntr.warning { color:#c00; }\r\n"
    "tr.error { color:#ff0; background-color:#f00; }\r\ntr.info { color:#000; }\r\ntr.debug { color:#888; }\r\n"
    "</style>\r\n<h1>%s</h1>\r\n<table style='border-spacing:0px;'>\r\n<tr>\r\n<td class='head'>Time</td>\r\n"
    "<td class='head'>Level</td>\r\n<td class='head' colspan='2'>Severity</td>\r\n"
    "<td class='head'>Process</td>\r\n<td class='head'>Thread</td>\r\n"
    "<td class='head'>Module (and line #)</td>\r\n<td class='head'>Function</td>\r\n"
    "<td class='head'>Context</td>\r\n<td class='head'>Message</td>\r\n</tr>\r\n";

const char kFilePrefix[] = "file:///";

// Rows of severity 199 or less alternate their background across the whole process.
std::atomic<unsigned> g_rowCounter{0};

// Changes only A to Z, so the result does not depend on the locale.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool ends_with_bmp(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder name: "C:\a.bmp\x" has no extension.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return false;
    return lower(path.substr(dot + 1)) == "bmp";
}

}  // namespace

// Goes through the text once and appends to a new string, so the ampersand of an entity just added
// is not escaped again.
std::string html_escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&#39;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

void resize_bitmap_using_box_filter(const CBitmap& source, int height, CBitmap& result)
{
    const uint32_t red = 0xFF, green = 0xFF00, blue = 0xFF0000, alpha = 0xFF000000;
    // The first GetBits call has no buffer and obtains the length; the second fills a buffer of
    // that length.
    uint32_t length = 0;
    if (!source.GetBits(nullptr, length, red, green, blue, alpha, false))
        throw "can't obtain size of buffer required for bitmap pixels";
    std::vector<uint8_t> pixels(length);
    if (!source.GetBits(pixels.data(), length, red, green, blue, alpha, false))
        throw "can't obtain bitmap pixels";

    const uint32_t w = source.GetWidth(), h = source.GetHeight();
    // Rules out zero before the divisions below and a negative height before the conversion to
    // unsigned.
    if (w == 0 || h == 0 || height < 1)
        throw "can't obtain bitmap pixels";
    const uint32_t H = uint32_t(height);
    const double rowStep = double(h) / H;
    // The width grows by the same factor as the height, rounded: 10 x 4 at height 16 becomes 40 x
    // 16. A source 1 wide and 400 high would round to 0 at that height, so the width is raised to
    // 1.
    uint32_t W = uint32_t(double(w) * H / h + 0.5);
    if (W == 0)
        W = 1;
    const double columnStep = double(w) / W;
    std::vector<uint8_t> scaled(uint64_t(W) * H * 4);
    for (uint32_t i = 0; i < H; ++i) {
        // Truncation repeats source rows: from 4 rows to 16 the step is 0.25, so rows 0 to 3 read
        // source row 0 and row 15 reads row 3. Columns work the same way.
        const uint32_t sy = uint32_t(i * rowStep);
        for (uint32_t j = 0; j < W; ++j) {
            const uint32_t sx = uint32_t(j * columnStep);
            // The indexing takes both buffers as rows without padding, four bytes to a pixel.
            std::memcpy(&scaled[(uint64_t(i) * W + j) * 4], &pixels[(uint64_t(sy) * w + sx) * 4], 4);
        }
    }
    // Rows stay in the source's order, so the enlargement keeps its orientation.
    result.SetBits(scaled.data(), W, source.IsTopDown() ? -int32_t(H) : int32_t(H), red, green, blue, alpha);
}

CLogFileHTML::CLogFileHTML(const char* baseName, const char* title, bool flushEachEvent)
    : m_flushEachEvent(flushEachEvent)
{
    set_name(title);
    m_timePrecision = 2;
    m_minimumInlineBitmapHeight = 16;
    open(baseName, "htm");
    write_header();
}

CLogFileHTML::~CLogFileHTML()
{
    close_quietly();
}

void CLogFileHTML::write_header()
{
    // Escaped once for both places it appears in, the page title and the heading.
    const std::string title = html_escape(m_title);
    print("<html><head><title>%s</title></head><body>\r\n", title.c_str());
    print(kStyleAndHeading, title.c_str());
    std::fflush(m_file);
}

void CLogFileHTML::write_footer()
{
    // Closes the table that the header leaves open for the rows.
    print("</table></body></html>\r\n");
}

void CLogFileHTML::write(const loggerHost_logevent& e)
{
    const std::string rowClass = lower(KYV_logger_readable_severity(e.severity));
    std::string style;
    // The counter is shared by all HTML logs, so the colours alternate strictly only while one of
    // them is written. Rows above 199 neither advance it nor get an inline background, which would
    // override the one their class sets.
    if (e.severity <= 199)
        style = std::string("style='background-color:#") + (g_rowCounter++ % 2 == 0 ? "dcebe3" : "fff") + "'";
    print("<tr class='%s' %s>", rowClass.c_str(), style.c_str());

    print("<td>%02d:%02d:%02d", int(e.time.hours), int(e.time.minutes), int(e.time.seconds));
    // At the constructor's precision of 2, milliseconds and microseconds are shown, as in
    // 01:02:03:0500:0007; nanoseconds need 3.
    if (m_timePrecision > 0)
        print(":%04d", int(e.time.milliseconds));
    if (m_timePrecision > 1)
        print(":%04d", int(e.time.microseconds));
    if (m_timePrecision > 2)
        print(":%04d", int(e.time.nanoseconds));
    print("</td>\r\n");

    print("<td class='number'>%d</td>\r\n", e.level);
    print("<td class='number'>%d</td>\r\n", e.severity);
    print("<td>%s</td>\r\n", KYV_logger_readable_severity(e.severity));
    print("<td class='number'>%d</td>\r\n", int(e.process_id));
    print("<td class='number'>%d</td>\r\n", int(e.thread_id));
    // -1 is the event's default and means no line number, so the brackets are left out too.
    const std::string line = e.line == -1 ? std::string() : "(" + std::to_string(e.line) + ")";
    print("<td>%s%s</td>\r\n", html_escape(e.file).c_str(), line.c_str());
    print("<td>%s</td>\r\n", html_escape(e.function).c_str());
    print("<td>%s</td>\r\n", html_escape(e.context).c_str());

    put("<td>");
    write_message(e.message);
    if (!e.image.empty())
        write_inline_image(e.image);
    put("</td>");
    put("</tr>\r\n");
    if (m_flushEachEvent)
        std::fflush(m_file);
}

// Only "href" tags are expanded here; any other complete tag is an error, and an
// unfinished tag (no ":" or no "]") is shown as text.
void CLogFileHTML::write_message(const std::string& message)
{
    // at is the first character not yet written. In "see [$href:a] now" the tag starts at 4, the
    // colon is at 10 and the bracket at 12, so "see " and the link are written, at becomes 13, and
    // " now" follows after the loop.
    size_t at = 0;
    for (;;) {
        const size_t start = message.find("[$", at);
        if (start == std::string::npos)
            break;
        const size_t colon = message.find(':', start + 2);
        // The value ends at the first "]" after the first colon, so a link may contain further
        // colons but no closing bracket.
        const size_t close = colon == std::string::npos ? colon : message.find(']', colon + 1);
        if (close == std::string::npos)
            break;
        put(html_escape(message.substr(at, start - at)));
        const std::string name = message.substr(start + 2, colon - start - 2);
        const std::string value = message.substr(colon + 1, close - colon - 1);
        if (name == "href")
            print("<a href='%s'>LINK</a>", html_escape(value).c_str());
        else if (name == "img")
            put(html_escape(message.substr(start, close + 1 - start)));  // pictures come only with the event
        else
            throw "unrecognized tag embedded into description";
        at = close + 1;
    }
    put(html_escape(message.substr(at)));
}

// A small local BMP is saved enlarged beside itself and shown with a section sign.
void CLogFileHTML::write_inline_image(const std::string& url)
{
    // sizeof counts the terminating zero, hence the 1 taken off; the prefix is 8 characters long.
    const size_t prefixLength = sizeof kFilePrefix - 1;
    if (url.compare(0, prefixLength, kFilePrefix) == 0) {
        const std::string path = url.substr(prefixLength);
        uint32_t width = 0, height = 0;
        // The extension is tested first, so other files are not opened for their size. A negative
        // minimum counts as 0, since its unsigned conversion would be huge, and with 0 no picture
        // is enlarged.
        if (ends_with_bmp(path) && CBitmap::GetPixelDimensions(string(path.c_str()).c_str(), width, height) &&
            height < uint32_t(m_minimumInlineBitmapHeight > 0 ? m_minimumInlineBitmapHeight : 0)) {
            // Cuts at the dot that ends_with_bmp found: "C:/a/icon.bmp" gives
            // "C:/a/icon_upscaled.bmp".
            const std::string upscaled = path.substr(0, path.find_last_of('.')) + "_upscaled.bmp";
            CBitmap picture, enlarged;
            if (picture.Load(string(path.c_str()).c_str())) {
                resize_bitmap_using_box_filter(picture, m_minimumInlineBitmapHeight, enlarged);
                if (enlarged.Save(string(upscaled.c_str()).c_str(), 32)) {
                    print("&sect;<img src='%s'/>", html_escape(kFilePrefix + upscaled).c_str());
                    return;
                }
            }
        }
    }
    // Reached by other URLs and formats, by pictures tall enough already, and when the picture
    // could not be loaded or its enlargement not saved.
    print("<img src='%s'/>", html_escape(url).c_str());
}

}  // namespace KYV
