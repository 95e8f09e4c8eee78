// What the SRT and narration targets share: seeds of real and damaged SRT files, the reading of
// an input as a stream, and the rules that a list read from a whole file keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/VideoSubtitle.h"

namespace KYV::fuzzsrt {

using Bytes = std::vector<uint8_t>;

// One item as plain values: text and times in nanoseconds.
struct Item {
    std::wstring text;
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const Item& other) const = default;
};

std::vector<Item> Items(const Subtitles& list);

// What one reading gave: the items (also those read before a failure), whether it went through,
// and the failure's text.
struct Reading {
    std::vector<Item> items;
    bool complete = false;
    std::wstring error;
    bool operator==(const Reading& other) const = default;
};

// Reads the bytes through the stream form of the reader, from a stream named like the file
// NAME; with inPieces the stream allows partial reads and delivers a few bytes a read. Only the
// errors of the exception family are taken as the reader's answer; anything else escapes.
Reading ReadAsStream(const uint8_t* data, size_t size, const wchar_t* name, bool inPieces);
// Reads the file through the path form of the reader.
Reading ReadFile(const string& path);

// Aborts the process (a finding) when a list read whole breaks a rule of the reader: it is clean
// with no current item; the items are in start order, none intersects another, none ends before
// it starts or starts or ends at 24 hours or later; each text is lines joined by LF, each line
// non-empty, without CR or a zero character and without white space (up to U+0020) at either end.
void CheckWholeList(const Subtitles& list);

// SRT files as our writer writes them (UTF-16) and as other programs do (UTF-8 with or without a
// byte-order mark, CR LF, several text lines, 8-bit text), and damaged ones: cut short, an entry
// without its text or index, times out of order or overlapping, bad time stamps.
std::vector<Bytes> SrtSeeds();

}  // namespace KYV::fuzzsrt
