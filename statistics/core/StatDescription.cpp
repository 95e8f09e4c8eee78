/*
 * Turns a constant table of statistic rows into StatParameters objects and serves them by
 * identifier, as a whole list or as a plain visibility answer. The conversion runs once, on the
 * first call of instance(), and the lookups go through instance() before they touch the shared
 * vector, so callers need no set-up call. After that the vector is only read, which lets callers
 * such as StatDefinition hold a pointer to a row instead of searching again. Rows are found by
 * their id field and not by position, because the numbering has a gap and one row stands out of
 * numeric order.
 */
#include "statistics/core/StatDescription.h"

#include "common/kyv_error.h"

namespace KYV {

namespace {

// A row as constant data, so the table needs no construction at start-up.
struct StatRow {
    // Must equal a StatName value, since the lookup compares nothing else. It is not the row's
    // index: id 42 stands at index 22, directly after 21, so ids 22 to 40 sit one place later than
    // their number, and index 42 holds id 43.
    int id;
    // Passed on exactly as written. Some names begin with a space, for example the sample fetch,
    // read and seek times, and nothing here trims it, so a comparison by name has to include it.
    const wchar_t* name;
    const wchar_t* description;
    // Stays a bare pointer in StatParameters too. That works because the table uses string
    // literals, which live as long as the program; text from a temporary buffer would leave the
    // served row dangling.
    const wchar_t* valueFormat;
    VariantType valueType;
    // One number here fills both units and units2 of the served row.
    int units;
    // Purely positional: make_parameters reads these by index, so reordering the macros in a row
    // or the reads there would silently swap flags, as they all share one type. The flags are
    // independent of the measuring fields: Frame size has AVG_OFF but an averaging window of 50,
    // and Physical read rate has MIN_OFF and MAX_OFF but fixed bounds of 0 and 100.
    unsigned char flags[8];  // shown, title, value, minimum, maximum, average, graph, units
    int presentation[3];
    // Either a marker or a real bound, told apart only by exact equality. Write NONE or CALC by
    // name in a row, because a retyped number that differs in the last digit would count as a
    // fixed bound.
    double minimum;
    double maximum;
    // NO_AVG or a count of values in this table. The counts used are 20 and 50, so a definition on
    // the Frame size row averages over its last 50 values, and one on the Matroska memory buffer
    // row over its last 20.
    int averaging;
};

// clang-format off
constexpr StatRow AllStatDescriptions[] = {
    {0, L"Filename",
     L"Media file's filename.",
     L"Default", kVariantString, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {1, L"Threads",
     L"The number of CPU threads involved in decoding.",
     L"Integer", kVariantInt, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {2, L"Frame",
     L"Number of current video frame (starting at 1).",
     L"Integer", kVariantInt, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {3, L"Timecode",
     L"The exact time (relative to the file's start) that the current video frame is supposed to be shown.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {4, L"Elapsed",
     L"Time elapsed since the media file was opened.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {5, L"Frame rate",
     L"Requested video frame rate.",
     L"Standard samples per second", kVariantInt, 12, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {6, L"Frames cached",
     L"Number of prerendered video frames in cache.",
     L"Integer", kVariantInt, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {7, L"Frame cache usage",
     L"Percentage of prerendered video frame cache filled.",
     L"Integer", kVariantInt, 1, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 11, 11}, 0.0, 100.0, NO_AVG},
    {8, L"Frame cache duration",
     L"How much time is represented by the cached prerendered video frames.",
     L"Standard time", kVariantReal, 4, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {9, L"Frame size",
     L"Data size (in KiB) of the current video frame.",
     L"Integer", kVariantInt, 5, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 50},
    {10, L"Frame budget",
     L"The amount of time spent fully loading the current video frame as a percentage of the amount of time the frame is displayed. E.g. a 24 fps movie has only 41.67 ms to process a frame.",
     L"Integer", kVariantInt, 1, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, 0.0, 100.0, 50},
    {11, L"Frame decode time",
     L"Time taken to decompress the current video frame.",
     L"Standard milliseconds", kVariantInt, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {12, L"Block size",
     L"The range of video block sizes used, in pixels.",
     L"Integer", kVariantInt, 13, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 11, 11}, CALC, CALC, NO_AVG},
    {13, L"Frame type",
     L"The current video frame's type: I-frame, P-frame, or (S)tatic carry-forward.",
     L"Video frame type", kVariantInt, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {14, L"GOP",
     L"The number of frames in the most recently detected group of pictures (i.e., an I-frame immediately followed by a sequential set of P-frames).",
     L"Integer", kVariantInt, 0, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {15, L"I/O bandwidth",
     L"The amount of raw data per second being processed for the video stream, based on how much time is being spent doing the processing.",
     L"Standard Mb/sec", kVariantInt, 10, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 50},
    {16, L"Bit rate",
     L"The amount of raw data per second being read solely from the media file's video stream.",
     L"Standard Mb/sec", kVariantInt, 10, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 50},
    {17, L"File bandwidth",
     L"The media file's size divided by the the file's playback duration. If multiple streams are present, this value is higher than the video stream bandwidth.",
     L"Standard Mb/sec", kVariantInt, 10, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {18, L"Frame copy time",
     L"Time taken to convert the current frame's decoded pixels to actual displayable pixels.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 50},
    {19, L"Statistics update time",
     L"Time taken to update statistics. This is normally below one millisecond.",
     L"Standard milliseconds", kVariantInt, 3, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 50},
    {20, L"Audio stream timecode",
     L"The audio stream's timecode for the current displayed video frame (should match or be very close to video timecode).",
     L"Standard time", kVariantReal, 4, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {21, L"Frame lag",
     L"Number of video frames that are lagging behind the video stream's playback clock.",
     L"Integer", kVariantInt, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_OFF}, {11, 14, 11}, CALC, CALC, 50},
    {42, L"Time Lag",
     L"Amount of time lagging behind the video stream's playback clock.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {22, L"Buffered vs. physical read rate",
     L"How much performance the buffered file reader provides over the physical file reader (over 100% is good).",
     L"Integer", kVariantInt, 1, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, 0.0, 100.0, 50},
    {23, L"Threaded decoding performance",
     L"How much better multithreaded decoding is versus single-threaded decoding.",
     L"Integer", kVariantInt, 1, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {24, L"Active decoding threads",
     L"Maximum number of threads the video decoder can use.",
     L"Integer", kVariantInt, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {25, L"Threaded frame budget",
     L"How long the video frames were decoded using multiple threads versus the maximum time allowable to display the frames.",
     L"Integer", kVariantInt, 1, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, 0.0, 100.0, 50},
    {26, L"Frames",
     L"Total number of frames in media clip.",
     L"Integer", kVariantInt, 0, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {27, L"Duration",
     L"Total time duration of media clip.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {28, L"Played",
     L"Percentage of media clip played.",
     L"Integer", kVariantInt, 1, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, 0.0, 100.0, 50},
    {29, L"Time remaining",
     L"Time remaining in media clip.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {30, L"Compression ratio",
     L"How much bigger an uncompressed video frame is than the current compressed frame.",
     L"Ratio", kVariantReal, 0, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_OFF}, {11, 14, 11}, CALC, CALC, 50},
    {31, L"Compression percentage",
     L"What percentage of an uncompressed video frame the current compressed frame takes.",
     L"FullPrecision", kVariantReal, 1, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, 0.0, 100.0, 50},
    {32, L"Zoomed compression ratio",
     L"How much bigger an uncompressed zoomed video frame is than the current compressed frame.",
     L"Ratio", kVariantReal, 0, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_OFF}, {11, 14, 11}, CALC, CALC, 50},
    {33, L"Zoomed compression percentage",
     L"What percentage of an uncompressed zoomed video frame the current compressed frame takes.",
     L"FullPrecision", kVariantReal, 1, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, 0.0, 100.0, 50},
    {34, L"Read-ahead buffer size",
     L"The size in megabytes of the read-ahead buffer.",
     L"Integer", kVariantInt, 6, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_OFF}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {35, L"Statistics render time",
     L"Time taken to render the statistics to the display.",
     L"Integer", kVariantInt, 3, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {36, L"Frame update time",
     L"Time taken to update a frame.",
     L"Integer", kVariantInt, 3, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {37, L"Time per frame",
     L"Time per frame, in milliseconds.",
     L"Standard milliseconds", kVariantInt, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {38, L"Frame blit time",
     L"Time required to BLIT a frame to the display.",
     L"Standard milliseconds", kVariantInt, 3, {STAT_OFF, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {39, L"Physical read rate",
     L"How much data per second can be directly read from the file.",
     L"Standard MB/sec", kVariantReal, 6, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {14, 14, 11}, 0.0, 100.0, 50},
    {40, L"Buffered read rate",
     L"How much data per second can be read when file buffering is enabled.",
     L"Standard MB/sec", kVariantReal, 6, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {14, 14, 11}, 0.0, 100.0, 50},
    {43, L"Drawing rate",
     L"Number of frames per second (SPF) draw by the drawing engine.",
     L"Standard samples per second", kVariantInt, 12, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {44, L"Pre-parse time elapsed",
     L"Time elapsed from when the media file was opened till is was ready to play.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {45, L"Matroska memory buffer",
     L"Matroska memory buffer.",
     L"FullPrecision", kVariantReal, 6, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
    {46, L"Video Channel Time",
     L"Time stamp of last video sample requested.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {47, L" Video Sample Fetch Time",
     L"Time to fetch video sample.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
    {48, L" Video Sample Read Time",
     L"Read component in time to fetch video sample.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
    {49, L" Video Sample Seek Time",
     L"Seek component in time to fetch video sample.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
    {50, L"Audio Channel Time",
     L"Time stamp of last audio sample requested.",
     L"Standard time", kVariantReal, 4, {STAT_ON, TITLE_ON, VALUE_ON, MIN_OFF, MAX_OFF, AVG_OFF, GRAPH_OFF, UNITS_ON}, {11, 10, 10}, NONE, NONE, NO_AVG},
    {51, L" Audio Sample Fetch Time",
     L"Time to fetch audio sample.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
    {52, L" Audio Sample Read Time",
     L"Read component in time to fetch audio sample.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
    {53, L" Audio Sample Seek Time",
     L"Seek component in time to fetch audio sample.",
     L"Standard milliseconds", kVariantReal, 3, {STAT_ON, TITLE_ON, VALUE_ON, MIN_ON, MAX_ON, AVG_OFF, GRAPH_ON, UNITS_ON}, {11, 14, 11}, CALC, CALC, 20},
};
// clang-format on

constexpr size_t kRowCount = sizeof(AllStatDescriptions) / sizeof(AllStatDescriptions[0]);
// Ids 0 to 40 give 41 rows and 42 to 53 give 12, which makes 53. Adding or dropping a row stops
// the build until this number is changed as well. Only the count is checked, so keeping ids unique
// and equal to their StatName values is left to whoever edits the table.
static_assert(kRowCount == 53, "the table has 53 rows");

// Copies one constant row field by field into the form that callers see. The flags array is spread
// over named members here, so this is the one place that ties a flag's position to its meaning.
// The reserved member is not set and keeps its default of 0.
StatParameters make_parameters(const StatRow& row) {
    StatParameters p;
    // The cast is needed because an int does not convert to an enum by itself. It checks nothing:
    // a number without an enumerator would pass through unchanged.
    p.id = static_cast<StatName>(row.id);
    p.description = row.description;
    p.valueFormat = row.valueFormat;
    p.name = row.name;
    p.valueType = row.valueType;
    p.units = row.units;
    p.units2 = row.units;
    // The flag that isVisible tests; the other seven are only handed on to the display.
    p.shown = row.flags[0];
    p.title = row.flags[1];
    p.value = row.flags[2];
    p.minimumShown = row.flags[3];
    p.maximumShown = row.flags[4];
    p.averageShown = row.flags[5];
    p.graph = row.flags[6];
    p.unitsShown = row.flags[7];
    // Built-in arrays cannot be assigned whole, so the elements are copied one at a time. The
    // bound has to match the size of presentation in both structs.
    for (int i = 0; i < 3; ++i) {
        p.presentation[i] = row.presentation[i];
    }
    // Copied without any arithmetic, so a NONE or CALC marker stays bit for bit the same and still
    // passes the exact comparison later.
    p.minimum = row.minimum;
    p.maximum = row.maximum;
    p.averaging = row.averaging;
    return p;
}

}  // namespace

// Empty until the first instance() call fills it. Callers receive references into its storage and
// definitions keep pointers to its rows, so adding, removing or reassigning rows after that would
// leave them dangling.
std::vector<StatParameters> StatDescriptions::m_statParameters;
// Records that the table has been built. It does not guard the building; the function-local static
// in instance() does that.
std::atomic<bool> StatDescriptions::m_initialized{false};

// Runs only from the static object in instance(), so it has finished before any caller can obtain
// a reference to a row.
StatDescriptions::StatDescriptions() {
    // Built aside so that a failed construction leaves no partial table for the retry.
    std::vector<StatParameters> rows;
    // One allocation for all rows, so the vector never grows and moves its strings while it is
    // being filled.
    rows.reserve(kRowCount);
    for (const StatRow& row : AllStatDescriptions) {
        rows.push_back(make_parameters(row));
    }
    // The commit step. Moving the vector hands over its buffer without allocating, so everything
    // that could fail has already happened by now.
    m_statParameters = std::move(rows);
}

// The language lets exactly one thread construct the local static while other first callers wait
// for it. If the constructor throws, the static counts as not constructed and the next call tries
// again. The constructor must therefore never call back into instance().
StatDescriptions& StatDescriptions::instance() {
    static StatDescriptions descriptions;
    // Repeated on every call with the same value. It is reached only after a successful
    // construction, as an exception leaves the function at the line above.
    m_initialized.store(true);
    return descriptions;
}

// Scans the rows in table order, at most 53 comparisons, and returns a reference to the stored
// row, not a copy. For kStatTimeLag (42) it passes ids 0 to 21 and stops at the 23rd row. Code
// that needs a row often should keep the reference.
const StatParameters& StatDescriptions::getStatParameters(StatName name) {
    // Called only for its effect of filling the table; without it an early lookup would scan an
    // empty vector and throw for a valid name.
    instance();
    for (const StatParameters& row : m_statParameters) {
        if (row.id == name) {
            return row;
        }
    }
    // Reached when no row matched. The number 41, for example, is compared with all 53 rows and
    // ends here.
    KYV_THROW(exception, L"Requested Stat is not defined.");
}

// Gives the rows in table order, which is not id order: Time Lag (42) comes between 21 and 22. Use
// getStatParameters to find a row by StatName instead of indexing this vector.
const std::vector<StatParameters>& StatDescriptions::getStatParametersVector() {
    instance();
    return m_statParameters;
}

// Answers from the table's fixed flag alone: true for kStatFilename, false for
// kStatFrameCacheDuration. An identifier without a row is not reported as hidden; the exception
// from the lookup passes through to the caller.
bool StatDescriptions::isVisible(StatName name) {
    return getStatParameters(name).shown != 0;
}

}  // namespace KYV
