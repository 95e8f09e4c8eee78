// Time texts and the local calendar time.

#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_time.h"

namespace KYV {

// Prints from the highest field needed down to seconds or milliseconds. Two minutes and five
// seconds give 02:05 in the short form and 00:02:05 otherwise; days, when present, are not padded.
string StringFromTime(const Time& time, bool shortText, bool milliseconds) {
    // Field numbers: milliseconds 0, seconds 1, minutes 2, hours 3, days 4.
    const int fields[5] = {time.Milliseconds(), time.Seconds(), time.Minutes(), time.Hours(),
                           time.Days()};
    // Starting at seconds makes a zero time show 00 rather than an empty text.
    int highest = 1;
    for (int f = 4; f > 1; --f) {
        if (fields[f] != 0) {
            highest = f;
            break;
        }
    }
    if (!shortText && highest < 3) {
        highest = 3;
    }
    const int lowest = milliseconds ? 0 : 1;

    string text;
    string piece;
    for (int f = highest; f >= lowest; --f) {
        if (f == 4) {
            piece.format(L"%d", fields[f]);
        } else if (f == 0) {
            piece.format(L"%03d", fields[f]);
        } else {
            piece.format(L"%02d", fields[f]);
        }
        text += piece;
        if (f != lowest) {
            text += (f == 1) ? L'.' : L':';
        }
    }
    return text;
}

Time TimeFromString(const string& text) {
    std::vector<string> pieces;
    explode(text, string(L":."), pieces);
    const bool hasMilliseconds = text.find(L'.') != string::npos;
    const size_t allowed = hasMilliseconds ? 5 : 4;
    // The check also keeps slot from dropping below 0 in the loop that stores the pieces.
    if (pieces.size() > allowed) {
        KYV_THROW(data_exception, L"too many time elements specified");
    }
    // Read right to left: [days, hours, minutes, seconds, milliseconds].
    int values[5] = {0, 0, 0, 0, 0};
    // Missing leading fields stay 0: 2:05 puts 5 in slot 3 and 2 in slot 2, so it means two
    // minutes and five seconds.
    int slot = hasMilliseconds ? 4 : 3;
    for (size_t i = pieces.size(); i-- > 0; --slot) {
        values[slot] = _wtoi(pieces[i].c_str());
    }
    return Time(values[0], values[1], values[2], values[3], values[4], 0);
}

// For count 3725042, hours is 1, minutes 62 - 60 = 2, seconds 3725 - 60 * 62 = 5 and milliseconds
// 42.
void milliseconds_to_time(int count, int& hours, int& minutes, int& seconds, int& milliseconds) {
    hours = count / 3600000;
    minutes = count / 60000 - 60 * hours;
    seconds = count / 1000 - 60 * (count / 60000);
    milliseconds = count % 1000;
}

// Rounding comes before the split so that a carry reaches the larger fields: 59999.6 becomes 60000
// and shows as 00:01:00.
string format_hms_time(double milliseconds, bool withMilliseconds) {
    int h = 0;
    int m = 0;
    int s = 0;
    int ms = 0;
    milliseconds_to_time(KYV::round(milliseconds), h, m, s, ms);
    string text;
    if (withMilliseconds) {
        text.format(L"%02d:%02d:%02d.%03d", h, m, s, ms);
    } else {
        text.format(L"%02d:%02d:%02d", h, m, s);
    }
    return text;
}

string LocalTimeAsText(const std::tm& local) {
    std::tm shown = local;
    const char* marker = "AM";
    if (shown.tm_hour == 0) {
        shown.tm_hour = 12;
    } else if (shown.tm_hour == 12) {
        marker = "PM";
    } else if (shown.tm_hour > 12) {
        shown.tm_hour -= 12;
        marker = "PM";
    }
    char buffer[30] = {};
    if (asctime_s(buffer, sizeof buffer, &shown) != 0) {
        buffer[0] = '\0';
    }
    string text;
    // The asctime layout has its date and clock time in the first 19 characters; cutting there
    // drops the year and the newline before the marker is added.
    text.format(L"%.19hs %hs", buffer, marker);
    return text;
}

string GetCurrentLocalTimeAsText() {
    const __time64_t now = _time64(nullptr);
    std::tm local = {};
    if (_localtime64_s(&local, &now) != 0) {
        return string();
    }
    return LocalTimeAsText(local);
}

// Hands out the raw tm values: year counts from 1900 and month from 0, so December 2024 gives 124
// and 11. If the conversion fails, the caller's variables are left unchanged.
void GetCurrentLocalTime(int& year, int& month, int& day, int& hour, int& minute, int& second) {
    const __time64_t now = _time64(nullptr);
    std::tm local = {};
    if (_localtime64_s(&local, &now) != 0) {
        return;
    }
    year = local.tm_year;
    month = local.tm_mon;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

}  // namespace KYV
