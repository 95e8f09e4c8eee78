/*
 * Builds container headers by joining strings, without checking or escaping anything, so tests can
 * also produce headers that are incomplete or contradictory. A StreamText holds named contents in
 * order, its editing calls return the same object so that they chain, and Xml renders the result.
 * HeaderXml wraps any number of such streams, and the functions at the end combine these pieces
 * into ready-made headers.
 */
#include "support/HeaderText.h"

namespace mediatest {

namespace {

// GeometryXml pairs these names with its values by position, so their order and number must match
// its callers and its limit of 9.
const char* const kGeometryNames[] = {"DisplayWidth",         "DisplayHeight",          "PixelWidth",
                                      "PixelHeight",          "PixelCropTop",           "PixelCropLeft",
                                      "AspectRatioNumerator", "AspectRatioDenominator", "InterlaceMode"};

// The content goes in unescaped, which lets one element's output serve as the content of another.
std::string Element(const std::string& name, const std::string& content) {
    return "<" + name + ">" + content + "</" + name + ">";
}

}  // namespace

// The geometry is made with an empty tag because Xml adds the VideoStream tag itself; naming it
// here would nest it twice.
StreamText::StreamText()
    : m_elements{{"FileNamePattern", "frame_%04d.kyv"},
                 {"FirstFileIndex", "0"},
                 {"StreamId", "1"},
                 {"MediaStreamType", "FourCC"},
                 {"FourCCCode", "844519755"},
                 {"NumberOfSamples", "250"},
                 {"NumberOfSamplesPerSecondNumerator", "25"},
                 {"NumberOfSamplesPerSecondDenominator", "1"},
                 {"VideoStream", GeometryXml("", {"640", "480", "640", "480", "0", "0", "1", "1", "2"})}} {}

StreamText& StreamText::Set(const std::string& name, const std::string& content) {
    // A replaced element keeps its place, while a new one goes to the end: StreamId stays third,
    // but CodecPrivateData lands after VideoStream.
    for (auto& element : m_elements) {
        if (element.first == name) {
            element.second = content;
            return *this;
        }
    }
    m_elements.emplace_back(name, content);
    return *this;
}

StreamText& StreamText::Drop(const std::string& name) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->first == name) {
            // Erasing invalidates the iterator, so the loop must end at once. A name that is not
            // found changes nothing.
            m_elements.erase(it);
            break;
        }
    }
    return *this;
}

StreamText& StreamText::Append(const std::string& xml) {
    // Kept apart from the named elements, so Set and Drop cannot reach it and it comes after all
    // of them, even those added later. It can thus repeat an element that Set would replace.
    m_extra += xml;
    return *this;
}

std::string StreamText::Xml() const {
    std::string xml = "<MediaStream>";
    for (const auto& element : m_elements) xml += Element(element.first, element.second);
    return xml + m_extra + "</MediaStream>";
}

std::string GeometryXml(const std::string& tag, const std::vector<std::string>& values) {
    std::string children;
    // Five values give the first five elements, and a tenth is ignored rather than read past the
    // table.
    for (size_t i = 0; i < values.size() && i < 9; ++i) children += Element(kGeometryNames[i], values[i]);
    return tag.empty() ? children : Element(tag, children);
}

std::string RecordXml(const std::string& version,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string children = Element("CodecPrivateDataVersion", version);
    for (const auto& field : fields) children += Element(field.first, field.second);
    return Element("VELOMA", children);
}

std::string HeaderXml(const std::vector<StreamText>& streams, const std::string& containerType) {
    std::string xml = "<?xml version=\"1.0\"?>\n<ZUNK><Version>1</Version>" +
                      Element("ContainerType", containerType) + "<MediaStreams>";
    for (const StreamText& stream : streams) xml += stream.Xml();
    return xml + "</MediaStreams></ZUNK>\n";
}

StreamText FractalStreamText() {
    // The record is nested XML here, not encoded text. The chain works on a temporary, which is
    // copied into the result before it ends.
    return StreamText().Set("CodecPrivateData", RecordXml("2", {{"PixelDepth", "24"},
                                                                {"MaxBlockW", "16"},
                                                                {"MinBlockW", "4"},
                                                                {"ZoomEncodedFlag", "1"},
                                                                {"Zoom", "4"},
                                                                {"ZoomDefaultScale", "1"},
                                                                {"EncodeMethod", "1"},
                                                                {"VidovudBrinaryStreamVersion", "1"},
                                                                {"Reserved1", "0"},
                                                                {"Reserved2", "0"}}));
}

std::string FractalHeaderXml() { return HeaderXml({FractalStreamText()}); }

std::string SequenceHeaderXml() {
    // The first stream takes id 2 because the second keeps the default 1. The second also keeps
    // the default geometry and file pattern, losing only its FourCCCode.
    return HeaderXml({StreamText()
                          .Set("StreamId", "2")
                          .Set("MediaStreamType", "WAVE")
                          .Drop("FourCCCode")
                          .Drop("VideoStream")
                          .Set("FileNamePattern", "seq_%04d.img")
                          .Set("FirstFileIndex", "1")
                          .Set("CodecPrivateData", "AQACAESsAAAQsQIABAAQAA=="),
                      StreamText().Set("MediaStreamType", "RGB24").Drop("FourCCCode")});
}

}  // namespace mediatest
