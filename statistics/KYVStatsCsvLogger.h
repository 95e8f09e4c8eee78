#pragma once
// Writes the texts of a list of displayed statistics as CSV, one line per call: a header line
// of names, then one line of value texts each time the owner asks. UI thread only.
//
// File format: 8-bit text (each field cut to its first 255 characters, characters from 128 up
// written as "_"), fields separated by ",", every line ending in "\r\n". A field holding a
// comma, a double quote, CR or LF is put in double quotes with its quotes doubled (RFC 4180),
// so spreadsheets read "8 to 16 px" or "1,234" as one field; other fields are written as they are.

#include <cstdio>
#include <vector>

#include "common/kyv_string.h"

namespace KYV {

class Statistic;

class StatsCsvLogger {
public:
    StatsCsvLogger() = default;
    ~StatsCsvLogger();
    StatsCsvLogger(const StatsCsvLogger&) = delete;
    StatsCsvLogger& operator=(const StatsCsvLogger&) = delete;

    // Closes any open file, creates the folders of basePath + ".csv", replaces the file and
    // writes the header line. When the file cannot be created, traces the path and the system's
    // error once and returns false; the logger then stays closed.
    bool Open(const string& basePath, const std::vector<Statistic*>& statistics);
    // One line of value texts (empty fields for null entries); nothing when no file is open.
    // The same statistics as given to Open, in the same order. A text that throws propagates
    // before anything of the line is written. A line that cannot be written (a full disk)
    // traces the path and the system's error, once for the open file.
    void WriteRow(const std::vector<Statistic*>& statistics);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    void WriteLine(const std::vector<string>& fields);

    FILE* m_file = nullptr;
    string m_path;
    bool m_writeFailed = false;
};

// Creates every folder of the chain: for each "\" or "/", the text before it when that is at
// least two characters long, then the whole path. Failures (existing folders, "C:") are ignored.
void make_directory_chain(const string& folder);

// A field as the log writes it: cut to 255 characters, narrowed, quoted when it must be.
std::string csv_field(const string& text);

}  // namespace KYV
