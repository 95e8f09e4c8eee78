// The statistics the player offers, one row each: everything else about a statistic (its
// recorder identifier, the member of the player window that points at it, the description the
// shell offers, the displayed statistic the window builds) is made from its row. Adding a
// statistic is adding a row here and setting its value where it is measured.
//
// Rows, in the order the player window lists the statistics it shows:
//   KYV_CONTENT_STATISTIC(id, enumerator, name, description, member, shown)
//     a statistic of the content recorder (global identifier id) that the window shows;
//   KYV_OFFERED_STATISTIC(id, enumerator, name, description)
//     a statistic of the content recorder that is offered but never shown;
//   KYV_READ_RATE_STATISTIC(base, name, description, member, shown)
//     the read rate of a byte stream recorder whose set has that base identifier.
// `shown` is a parenthesised list, in this order: when the window adds the statistic (First:
// before the file is read; Buffered: only with buffered reading; Remaining: after the content
// streams), its displayed name, unit, value format, range format (nullptr: no range), units
// hidden, locked range low and high (high > low: locked), presentation (Numeric, RangedA, RangedB,
// RangedC), samples smoothed over (0: none), value shown as a range.
//
// A file that includes this defines the three macros it needs (the others default to nothing)
// and gets them undefined again afterwards. Content identifiers are stored in the registry: keep
// them. They are not the statistics core's row identifiers (KYV::StatName,
// statistics/core/StatDescription.h), which number the statistics collected below the player:
// the two numberings are separate, and one number names different statistics in each (42 here
// is a zoomed stream's compression percentage, there "Time Lag").

#ifndef KYV_CONTENT_STATISTIC
#define KYV_CONTENT_STATISTIC(id, enumerator, name, description, member, shown)
#endif
#ifndef KYV_OFFERED_STATISTIC
// Offered rows share the numbering of the content rows, so code that counts or enumerates
// identifiers has to define both macros, as PlayerStatRecorder.h does. The 42 content rows leave
// out 0 and 20, and the two offered rows supply them, which gives 44 statistics numbered 0 to 43.
// With this empty default in force those two would drop out and the count would be 42, below the
// highest identifier. The next new row of either kind takes 44, because the recorder uses index
// and identifier interchangeably.
#define KYV_OFFERED_STATISTIC(id, enumerator, name, description)
#endif
#ifndef KYV_READ_RATE_STATISTIC
// Read rate rows carry a base in place of an identifier and no enumerator, so they take no part in
// the content numbering; the recorder's enumeration leaves this default in force and the two rows
// vanish from it. Code that does expand them must have kFileReadBase and kBufferedReadBase in
// scope. The parentheses make `shown` a single macro argument despite its eleven values. In both
// rows low and high are 0, so high is not above low and no range is locked, whereas "Frame budget"
// with 0 and 200 is locked to that range.
#define KYV_READ_RATE_STATISTIC(base, name, description, member, shown)
#endif

// clang-format off
KYV_CONTENT_STATISTIC(2, kFrame, L"Frame",
    L"Number of current video frame (starting at 1).",
    frame, (First, L"Frame", kNullUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(3, kTimecode, L"Timecode",
    L"The exact time (relative to the file's start) that the current video frame is supposed to be shown.",
    timecode, (First, L"Timecode", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, Numeric, 0, false))
KYV_READ_RATE_STATISTIC(kFileReadBase, L"Physical read rate",
    L"How much data per second can be directly read from the file.",
    physical_read_rate, (First, L"Physical read rate", kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", nullptr, false, 0, 0, Numeric, 0, false))
KYV_READ_RATE_STATISTIC(kBufferedReadBase, L"Buffered read rate",
    L"How much data per second can be read when file buffering is enabled.",
    buffered_read_rate, (Buffered, L"Buffered read rate", kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(22, kBufferedVsPhysicalReadRate, L"Buffered vs. physical read rate",
    L"How much performance the buffered file reader provides over the physical file reader (over 100% is good).",
    buffered_vs_physical_read_rate, (Buffered, L"Buffered vs. physical read rate", kPercentageUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(38, kFrameBlitTime, L"Frame blit time",
    L"How much time the previous video frame took to blit to the compositing buffer and then to the screen",
    frame_blit_time, (Remaining, L"Frame blit time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(37, kFrameBudgetedTime, L"Frame budgeted time",
    L"How much time each video frame is displayed for (i.e., the inverse of the frame rate)",
    frame_budgeted_time, (Remaining, L"Frame budgeted time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(36, kFrameUpdateTime, L"Frame update time",
    L"How long it takes to fully draw a video frame including any overlays.",
    frame_update_time, (Remaining, L"Frame update time", kMillisecondUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(35, kStatisticsRenderTime, L"Statistics render time",
    L"Time taken to draw statistics. This can be too large if outlined text protection and/or a large font size is used.",
    statistics_render_time, (Remaining, L"Statistics render time", kMillisecondUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(34, kReadAheadBufferSize, L"Read-ahead buffer size",
    L"Size of the low-level file read-ahead buffer.",
    read_ahead_buffer_size, (Remaining, L"Read-ahead buffer size", kBinaryMegabyteUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(26, kFrames, L"Frames",
    L"Total number of frames in media clip.",
    frames, (Remaining, L"Frames", kNullUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(27, kDuration, L"Duration",
    L"Total time duration of media clip.",
    duration, (Remaining, L"Duration", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(28, kPercentPlayed, L"Percent played",
    L"Percentage of media clip played.",
    percent_played, (Remaining, L"Played", kPercentageUnitID, L"Integer", L"Integer", false, 0, 100, RangedA, 0, false))
KYV_CONTENT_STATISTIC(29, kTimeRemaining, L"Time remaining",
    L"Time remaining in media clip.",
    time_remaining, (Remaining, L"Time remaining", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(43, kFrameTotalTime, L"Frame total time",
    L"How much time the video frame took to read, decode, and post production like zoom and tracking",
    frame_total_time, (Remaining, L"Frame total time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(14, kGOP, L"GOP",
    L"The number of frames in the most recently detected group of pictures (i.e., an I-frame immediately followed by a sequential set of P-frames).",
    gop, (Remaining, L"GOP", kNullUnitID, L"GOP count", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(4, kElapsedTime, L"Elapsed time",
    L"Time elapsed since the media file was opened.",
    elapsed_time, (Remaining, L"Elapsed", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(5, kFrameRate, L"Frame rate",
    L"Requested video frame rate.",
    frame_rate, (Remaining, L"Frame rate", kFramesPerSecondUnitID, L"Standard samples per second", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(6, kFramesCached, L"Frames cached",
    L"Number of prerendered video frames in cache.",
    frames_cached, (Remaining, L"Frames cached", kNullUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(8, kFrameCacheDuration, L"Frame cache duration",
    L"How much time is represented by the cached prerendered video frames.",
    frame_cache_duration, (Remaining, L"Frame cache duration", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(7, kFrameCacheUsage, L"Frame cache usage",
    L"Percentage of prerendered video frame cache filled.",
    frame_cache_usage, (Remaining, L"Frame cache usage", kPercentageUnitID, L"Integer", L"Integer", false, 0, 100, RangedC, 0, false))
KYV_CONTENT_STATISTIC(1, kMaxDecodingThreads, L"Max. decoding threads",
    L"Maximum number of threads the video decoder can use.",
    max_decoding_threads, (Remaining, L"Max. decoding threads", kNullUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(24, kActiveDecodingThreads, L"Active decoding threads",
    L"Number of threads actually involved in video frame decoding.",
    active_decoding_threads, (Remaining, L"Active decoding threads", kNullUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(23, kThreadedDecodingPerformance, L"Threaded decoding performance",
    L"How much better multithreaded decoding is versus single-threaded decoding.",
    threaded_decoding_performance, (Remaining, L"Threaded decoding performance", kPercentageUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(9, kFrameSize, L"Frame size",
    L"Data size (in KiB) of the current video frame.",
    frame_size, (Remaining, L"Frame size", kBinaryKilobyteUnitID, L"Integer", L"Integer", false, 0, 0, RangedA, 0, false))
KYV_CONTENT_STATISTIC(10, kFrameBudget, L"Frame budget",
    L"The amount of time spent fully loading the current video frame as a percentage of the amount of time the frame is displayed. E.g. a 24 fps movie has only 41.67 ms to process a frame.",
    frame_budget, (Remaining, L"Frame budget", kPercentageUnitID, L"Integer", L"Integer", false, 0, 200, RangedB, 0, false))
KYV_CONTENT_STATISTIC(25, kFrameBudgetSmoothed, L"Frame budget (smoothed over 72 frames)",
    L"The amount of time spent fully loading the current video frame as a percentage of the amount of time the frame is displayed (smoothed).",
    frame_budget_smoothed, (Remaining, L"Frame budget (smoothed over 72 frames)", kPercentageUnitID, L"Integer", L"Integer", false, 0, 200, RangedB, 72, false))
KYV_CONTENT_STATISTIC(11, kFrameDecodeTime, L"Frame decode time",
    L"Time taken to decompress the current video frame.",
    frame_decode_time, (Remaining, L"Frame decode time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(18, kFrameCopyTime, L"Frame copy time",
    L"Time taken to convert the current frame's decoded pixels to actual displayable pixels.",
    frame_copy_time, (Remaining, L"Frame copy time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(15, kIOBandwidth, L"I/O bandwidth",
    L"The amount of raw data per second being processed for the video stream, based on how much time is being spent doing the processing.",
    io_bandwidth, (Remaining, L"I/O bandwidth", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(17, kFileBandwidth, L"File bandwidth",
    L"The media file's size divided by the the file's playback duration. If multiple streams are present, this value is higher than the video stream bandwidth.",
    file_bandwidth, (Remaining, L"File bandwidth", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(16, kBitRate, L"Bit rate",
    L"The amount of raw data per second being read solely from the media file's video stream.",
    bit_rate, (Remaining, L"Bit rate", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(13, kFrameType, L"Frame type",
    L"The current video frame's type: I-frame, P-frame, or (S)tatic carry-forward.",
    frame_type, (Remaining, L"Frame type", kNullUnitID, L"Video frame type", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(12, kBlockSize, L"Block size",
    L"The range of video block sizes used, in pixels.",
    block_size, (Remaining, L"Block size", kPixelUnitID, L"Integer", L"Integer", false, 0, 0, Numeric, 0, true))
KYV_CONTENT_STATISTIC(21, kFrameLag, L"Frame lag",
    L"Number of video frames that are lagging behind the video stream's playback clock.",
    frame_lag, (Remaining, L"Frame lag", kNullUnitID, L"Integer", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(19, kStatisticsUpdateTime, L"Statistics update time",
    L"Time taken to update statistics. This is normally below one millisecond.",
    statistics_update_time, (Remaining, L"Statistics update time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(30, kVideoCompressionRatio, L"Video compression ratio",
    L"How much bigger an uncompressed video frame is than the current compressed frame.",
    video_compression_ratio, (Remaining, L"Video compression ratio", kNullUnitID, L"Ratio", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(31, kVideoCompressionPercentage, L"Video compression percentage",
    L"What percentage of an uncompressed video frame the current compressed frame takes.",
    video_compression_percentage, (Remaining, L"Video compression percentage", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0, 100, RangedA, 0, false))
KYV_CONTENT_STATISTIC(32, kZoomedVideoCompressionRatio, L"Video compression ratio (zoomed)",
    L"How much bigger an uncompressed zoomed video frame is than the current compressed frame.",
    zoomed_video_compression_ratio, (Remaining, L"Video compression ratio (zoomed)", kNullUnitID, L"Ratio", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(33, kZoomedVideoCompressionPercentage, L"Video compression percentage (zoomed)",
    L"What percentage of an uncompressed zoomed video frame the current compressed frame takes.",
    zoomed_video_compression_percentage, (Remaining, L"Video compression percentage (zoomed)", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0, 100, RangedA, 0, false))
KYV_CONTENT_STATISTIC(39, kStreamCompressionRatio, L"Video stream compression ratio",
    L"How much bigger the uncompressed video stream would be.",
    stream_compression_ratio, (Remaining, L"Video stream compression ratio", kNullUnitID, L"Ratio", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(40, kStreamCompressionPercentage, L"Video stream compression percentage",
    L"What percentage of the uncompressed video stream the compressed stream takes.",
    stream_compression_percentage, (Remaining, L"Video stream compression percentage", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0, 100, RangedA, 0, false))
KYV_CONTENT_STATISTIC(41, kZoomedStreamCompressionRatio, L"Video stream compression ratio (zoomed)",
    L"How much bigger an uncompressed zoomed video stream would be.",
    zoomed_stream_compression_ratio, (Remaining, L"Video stream compression ratio (zoomed)", kNullUnitID, L"Ratio", nullptr, false, 0, 0, Numeric, 0, false))
KYV_CONTENT_STATISTIC(42, kZoomedStreamCompressionPercentage, L"Video stream compression percentage (zoomed)",
    L"What percentage of an uncompressed zoomed video stream the compressed stream takes.",
    zoomed_stream_compression_percentage, (Remaining, L"Video stream compression percentage (zoomed)", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0, 100, RangedA, 0, false))
KYV_OFFERED_STATISTIC(0, kFilename, L"Filename",
    L"Media file's filename.")
KYV_OFFERED_STATISTIC(20, kAudioStreamTimecode, L"Audio stream timecode",
    L"The audio stream's timecode for the current displayed video frame (should match or be very close to video timecode).")
// clang-format on

#undef KYV_CONTENT_STATISTIC
#undef KYV_OFFERED_STATISTIC
#undef KYV_READ_RATE_STATISTIC
