#pragma once
// Log files that the log host writes: a tab-delimited text file and an HTML
// page. Only the host's writer thread writes a file. Failures are thrown as
// bare narrow texts.

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/kyv_bitmap.h"
#include "common/logger/KYVLoggerHost.h"

namespace KYV {

class CLogFile {
public:
    CLogFile() = default;
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    virtual void set_name(const char* title);
    virtual void write_header() {}
    virtual void write(const loggerHost_logevent& event) = 0;
    virtual void write_footer() {}

    const std::string& title() const { return m_title; }

    // Writes the footer, flushes and closes. A flush or close that fails throws "can't close log
    // file" (the file is closed all the same), so that lost lines do not pass unnoticed. The
    // destructors close too, but cannot report: an owner that cares closes first.
    void close();

protected:
    // Opens "<baseName>.<extension>" for writing, creating its folders first.
    // Throws the bare text "can't open log file for writing ("<name>": <cause>)".
    void open(const char* baseName, const char* extension);
    // Derived destructors close while their footer still exists.
    void close_quietly() noexcept;
    // printf into the file; throws "can't write to log file".
    void print(const char* format, ...);
    void put(const std::string& text);

    FILE* m_file = nullptr;
    std::string m_title;
};

class CLogFileTabDelimited : public CLogFile {
public:
    CLogFileTabDelimited(const char* baseName, const char* title, bool flushEachEvent);
    ~CLogFileTabDelimited() override;

    void write_header() override;
    void write(const loggerHost_logevent& event) override;

private:
    bool m_flushEachEvent;
    int m_timePrecision = 2;
};

class CLogFileHTML : public CLogFile {
public:
    CLogFileHTML(const char* baseName, const char* title, bool flushEachEvent);
    ~CLogFileHTML() override;

    void write_header() override;
    void write(const loggerHost_logevent& event) override;
    void write_footer() override;
    void set_minimum_reported_inline_bitmap_height(int height) { m_minimumInlineBitmapHeight = height; }

private:
    void write_message(const std::string& message);
    void write_inline_image(const std::string& url);

    bool m_flushEachEvent;
    int m_timePrecision = 2;  // sub-second parts shown
    int m_minimumInlineBitmapHeight = 16;
};

// Text with &, <, >, ' and " replaced by entities, safe in cells and quoted attributes.
std::string html_escape(const std::string& text);
// A nearest-pixel enlargement of source to the given height, keeping the aspect ratio.
// Throws "can't obtain size of buffer required for bitmap pixels" or "can't obtain bitmap pixels".
void resize_bitmap_using_box_filter(const CBitmap& source, int height, CBitmap& result);

}  // namespace KYV
