// Container headers written by hand, element by element, for the cases the writer never makes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mediatest {

// The elements of one "MediaStream", in order; a value is the element's whole content.
class StreamText {
public:
    // A fractal-free FourCC video stream of 250 frames at 25 per second, with geometry.
    StreamText();

    // Replaces the element's content, or appends the element when it is missing.
    StreamText& Set(const std::string& name, const std::string& content);
    StreamText& Drop(const std::string& name);
    // Appends raw XML inside the "MediaStream" element.
    StreamText& Append(const std::string& xml);
    std::string Xml() const;

private:
    std::vector<std::pair<std::string, std::string>> m_elements;
    std::string m_extra;
};

// The nine geometry elements with these values, inside the tag.
std::string GeometryXml(const std::string& tag, const std::vector<std::string>& values);
// "<VELOMA>" with "CodecPrivateDataVersion" and the fields given, each as name=value.
std::string RecordXml(const std::string& version,
                      const std::vector<std::pair<std::string, std::string>>& fields);
// The declaration line, then "ZUNK" with the container type and the streams.
std::string HeaderXml(const std::vector<StreamText>& streams,
                      const std::string& containerType = "fragmented");

// The default stream with a fractal record in the element form: its files are coded frames.
StreamText FractalStreamText();

// Seeds of the fuzz targets. One fractal stream whose record takes the element form:
std::string FractalHeaderXml();
// A WAVE stream with Base64 data whose files are "seq_0001.img" on, beside a video stream over
// "frame_0000.kyv" on (the files of the image-sequence fuzz target).
std::string SequenceHeaderXml();

}  // namespace mediatest
