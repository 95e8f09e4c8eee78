// Damage of a Matroska clip's structure for the damage tests: the clusters the writer made, and an
// element put into a cluster where it does not belong, the sizes and places of the file corrected
// around it (the cluster's and the Segment's sizes, the seek head's and the cues' positions), as a
// program that wrote it there would have written them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/damaged_clips.h"

namespace playertest::matroska {

constexpr uint64_t kSegment = 0x18538067;
constexpr uint64_t kCluster = 0x1F43B675;
constexpr uint64_t kSeekHead = 0x114D9B74;
constexpr uint64_t kSeek = 0x4DBB;
constexpr uint64_t kSeekPosition = 0x53AC;
constexpr uint64_t kCues = 0x1C53BB6B;
constexpr uint64_t kCuePoint = 0xBB;
constexpr uint64_t kCueTrackPositions = 0xB7;
constexpr uint64_t kCueClusterPosition = 0xF1;
constexpr uint64_t kInfo = 0x1549A966;
constexpr uint64_t kDuration = 0x4489;

// One element of the file: where its header starts, its payload, and the size field.
struct Element {
    uint64_t id = 0;
    size_t start = 0;      // first byte of the ID
    size_t sizeField = 0;  // first byte of the size
    size_t sizeWidth = 0;
    size_t data = 0;  // first byte of the payload
    uint64_t size = 0;
    size_t end() const { return data + static_cast<size_t>(size); }
};

// The element whose header starts at at, within the first limit bytes.
inline Element ReadElement(const std::vector<unsigned char>& bytes, size_t at, size_t limit) {
    Element e;
    e.start = at;
    if (at >= limit) throw std::runtime_error("no element header there");
    size_t idWidth = 1;
    while (idWidth <= 4 && (bytes[at] & (0x80 >> (idWidth - 1))) == 0) ++idWidth;
    if (idWidth > 4 || at + idWidth >= limit) throw std::runtime_error("a damaged element ID");
    for (size_t k = 0; k < idWidth; ++k) e.id = e.id << 8 | bytes[at + k];
    e.sizeField = at + idWidth;
    size_t width = 1;
    while (width <= 8 && (bytes[e.sizeField] & (0x80 >> (width - 1))) == 0) ++width;
    if (width > 8 || e.sizeField + width > limit) throw std::runtime_error("a damaged element size");
    e.sizeWidth = width;
    e.size = bytes[e.sizeField] & (0xFF >> width);
    for (size_t k = 1; k < width; ++k) e.size = e.size << 8 | bytes[e.sizeField + k];
    e.data = e.sizeField + width;
    if (e.end() > limit) throw std::runtime_error("an element runs past its parent");
    return e;
}

// The children of a master element, in order.
inline std::vector<Element> Children(const std::vector<unsigned char>& bytes, const Element& parent) {
    std::vector<Element> children;
    for (size_t at = parent.data; at < parent.end(); at = children.back().end())
        children.push_back(ReadElement(bytes, at, parent.end()));
    return children;
}

inline Element SegmentOf(const std::vector<unsigned char>& bytes) {
    const Element header = ReadElement(bytes, 0, bytes.size());
    const Element segment = ReadElement(bytes, header.end(), bytes.size());
    if (segment.id != kSegment) throw std::runtime_error("no Segment after the EBML header");
    return segment;
}

// The clusters of the file, in order.
inline std::vector<Element> Clusters(const std::vector<unsigned char>& bytes) {
    std::vector<Element> clusters;
    for (const Element& e : Children(bytes, SegmentOf(bytes)))
        if (e.id == kCluster) clusters.push_back(e);
    return clusters;
}

// Writes value into the unsigned integer element's payload; false when it does not fit its width.
inline bool PutUnsigned(std::vector<unsigned char>& bytes, const Element& e, uint64_t value) {
    if (e.size < 8 && value >> (8 * e.size) != 0) return false;
    for (size_t k = 0; k < e.size; ++k)
        bytes[e.data + k] = static_cast<unsigned char>(value >> (8 * (e.size - 1 - k)));
    return true;
}

inline uint64_t GetUnsigned(const std::vector<unsigned char>& bytes, const Element& e) {
    uint64_t value = 0;
    for (size_t k = 0; k < e.size; ++k) value = value << 8 | bytes[e.data + k];
    return value;
}

// Writes a new size into the element's size field, in its width; false when it does not fit.
inline bool PutSize(std::vector<unsigned char>& bytes, const Element& e, uint64_t size) {
    if (size >= (uint64_t{1} << (7 * e.sizeWidth)) - 1) return false;
    const uint64_t coded = size | uint64_t{1} << (7 * e.sizeWidth);
    for (size_t k = 0; k < e.sizeWidth; ++k)
        bytes[e.sizeField + k] = static_cast<unsigned char>(coded >> (8 * (e.sizeWidth - 1 - k)));
    return true;
}

// The element turned into a Void element of the same length: the Void's one-byte ID and a size
// field as wide as the rest of the old header (at least 1, at most 8 bytes), payload kept.
inline void TurnIntoVoid(std::vector<unsigned char>& bytes, const Element& e) {
    const size_t width = e.data - e.start - 1;
    if (width < 1 || width > 8 || e.size >= (uint64_t{1} << (7 * width)) - 1)
        throw std::runtime_error("no Void fits that element's place");
    const uint64_t coded = e.size | uint64_t{1} << (7 * width);
    bytes[e.start] = 0xEC;
    for (size_t k = 0; k < width; ++k)
        bytes[e.start + 1 + k] = static_cast<unsigned char>(coded >> (8 * (width - 1 - k)));
}

// The Segment's Duration turned into a Void, as a writer that never wrote one leaves the file.
inline void RemoveDuration(const std::wstring& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    for (const Element& info : Children(bytes, SegmentOf(bytes)))
        if (info.id == kInfo)
            for (const Element& field : Children(bytes, info))
                if (field.id == kDuration) {
                    TurnIntoVoid(bytes, field);
                    WriteBytes(path, bytes);
                    return;
                }
    throw std::runtime_error("no Duration written");
}

// Puts element (whole bytes) into the clip's file right after frame's block, inside its cluster,
// and corrects the file around it; the frames after it move on in the file. False, with the file
// as it was, when the place is not inside a cluster or a position no longer fits its field.
inline bool InsertAfterFrame(DamagedClip& clip, int frame, const std::vector<unsigned char>& element) {
    std::vector<unsigned char> bytes = ReadBytes(clip.video.path);
    const size_t at = clip.starts.at(static_cast<size_t>(frame - 1)) +
                      clip.video.frames.at(static_cast<size_t>(frame - 1)).sample.size();
    const Element segment = SegmentOf(bytes);
    const uint64_t n = element.size();
    const auto moved = [&](uint64_t segmentPosition) { return segment.data + segmentPosition >= at; };
    bool inCluster = false;
    for (const Element& child : Children(bytes, segment)) {
        if (child.id == kCluster && child.data < at && at <= child.end()) {
            if (!PutSize(bytes, child, child.size + n)) return false;
            inCluster = true;
        } else if (child.id == kSeekHead) {
            for (const Element& seek : Children(bytes, child))
                for (const Element& field : Children(bytes, seek))
                    if (field.id == kSeekPosition && moved(GetUnsigned(bytes, field)) &&
                        !PutUnsigned(bytes, field, GetUnsigned(bytes, field) + n))
                        return false;
        } else if (child.id == kCues) {
            for (const Element& point : Children(bytes, child))
                for (const Element& positions : Children(bytes, point))
                    if (positions.id == kCueTrackPositions)
                        for (const Element& field : Children(bytes, positions))
                            if (field.id == kCueClusterPosition && moved(GetUnsigned(bytes, field)) &&
                                !PutUnsigned(bytes, field, GetUnsigned(bytes, field) + n))
                                return false;
        }
    }
    if (!inCluster || !PutSize(bytes, segment, segment.size + n)) return false;
    bytes.insert(bytes.begin() + static_cast<long long>(at), element.begin(), element.end());
    WriteBytes(clip.video.path, bytes);
    for (size_t& start : clip.starts)
        if (start >= at) start += n;
    return true;
}

// The frames (one-based) whose blocks lie in each cluster, in order.
inline std::vector<std::vector<int>> FramesByCluster(const DamagedClip& clip) {
    const std::vector<unsigned char> bytes = ReadBytes(clip.video.path);
    std::vector<std::vector<int>> frames;
    for (const Element& cluster : Clusters(bytes)) {
        frames.emplace_back();
        for (size_t i = 0; i < clip.starts.size(); ++i)
            if (cluster.data <= clip.starts[i] && clip.starts[i] < cluster.end())
                frames.back().push_back(static_cast<int>(i) + 1);
    }
    return frames;
}

}  // namespace playertest::matroska
