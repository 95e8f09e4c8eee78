/*
 * Keeps the XML tree of an image sequence header and the primitives for filling and saving it. One
 * constructor builds a skeleton and saves it at once, the other leaves the tree empty for reading
 * or later building. The createElement overloads turn text and numbers into child elements of a
 * node in that tree. One table translates stream subtypes to their names in the file and back, so
 * that both directions agree.
 */
#include "media/ContainerXMLHeader.h"

#include "media/ContainerXMLHeaderNames.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

// Refers to the name constant instead of copying it, so the table is of use only while those
// constants are alive.
struct StreamTypeName {
    MediaStreamSubtype subtype;
    const string& name;
};

// The TIFF subtypes have no name.
const StreamTypeName kStreamTypeNames[] = {
    {kSubtypeFourCC, XMLElementValue::VideoMediaStreamType_FourCC},
    {kSubtypeRGB24, XMLElementValue::VideoMediaStreamType_RGB24},
    {kSubtypeRGB32, XMLElementValue::VideoMediaStreamType_RGB32},
    {kSubtypeBMP24, XMLElementValue::VideoMediaStreamType_BMP24},
    {kSubtypeBMP32, XMLElementValue::VideoMediaStreamType_BMP32},
    {kSubtypeWAVE, XMLElementValue::AudioMediaStreamType_WAVE},
    {kSubtypeDNG24, XMLElementValue::VideoMediaStreamType_DNG24},
    {kSubtypeDNG32, XMLElementValue::VideoMediaStreamType_DNG32},
    {kSubtypeDPX24, XMLElementValue::VideoMediaStreamType_DPX24},
    {kSubtypeDPX32, XMLElementValue::VideoMediaStreamType_DPX32},
    {kSubtypePNG24, XMLElementValue::VideoMediaStreamType_PNG24},
    {kSubtypePNG32, XMLElementValue::VideoMediaStreamType_PNG32},
};

}  // namespace

// The document is allocated even when empty because SaveXMLDocument and Read dereference it
// without a test.
ContainerXMLHeader::ContainerXMLHeader() : m_document(std::make_unique<pugi::xml_document>()) {}

ContainerXMLHeader::ContainerXMLHeader(string containerType, string fileName,
                                       std::vector<string> fileNamePatterns,
                                       std::vector<unsigned long long> firstFileIndices)
    : m_document(std::make_unique<pugi::xml_document>()),
      m_containerType(std::move(containerType)),
      m_fileNamePatterns(std::move(fileNamePatterns)),
      m_firstFileIndices(std::move(firstFileIndices)) {
    // Needs m_containerType already set, since its text is copied into the tree here. The patterns
    // and first indices stay in the members; the saved skeleton holds no streams.
    BuildSkeleton();
    if (!SaveXMLDocument(fileName))
        media_throw<cant_write_file>(fileName.c_str(), "ContainerXMLHeader", __LINE__);
}

ContainerXMLHeader::~ContainerXMLHeader() = default;

void ContainerXMLHeader::BuildSkeleton() {
    // A fresh tree keeps a repeated call from adding a second root; node handles taken from the
    // old tree are dead afterwards.
    m_document = std::make_unique<pugi::xml_document>();
    pugi::xml_node root = m_document->append_child(XMLElementTag::MasterElementTag.c_str());
    createElement(&root, XMLElementTag::VersionNumber, string(L"1"));
    createElement(&root, XMLElementTag::ContainerType, m_containerType);
    createElement(&root, XMLElementTag::MediaStreamsTag);
    m_documentBuilt = true;
}

// The path goes to the library whole: a narrowed name would save under another name.
bool ContainerXMLHeader::SaveXMLDocument(const string& fileName) {
    return m_document->save_file(fileName.c_str(), L"\t", pugi::format_default, pugi::encoding_utf8);
}

string ContainerXMLHeader::lookUpStreamType(MediaStreamSubtype subtype) {
    for (const StreamTypeName& row : kStreamTypeNames) {
        if (row.subtype == subtype) return row.name;
    }
    // No row matched. This empty text cannot be read back: lookUpStreamTypeByString throws on it.
    return string();
}

MediaStreamSubtype ContainerXMLHeader::lookUpStreamTypeByString(const string& name) const {
    for (const StreamTypeName& row : kStreamTypeNames) {
        if (row.name == name) return row.subtype;
    }
    const string message = L"Unknown MediaStreamType '" + name + L"'";
    media_throw<data_exception>(message.c_str(), "lookUpStreamTypeByString", __LINE__);
}

pugi::xml_node ContainerXMLHeader::createElement(pugi::xml_node* parent, const string& name) {
    return parent->append_child(name.c_str());
}

// The text becomes a character data child, which is where child_value finds it on reading.
pugi::xml_node ContainerXMLHeader::createElement(pugi::xml_node* parent, const string& name,
                                                 const string& text) {
    pugi::xml_node element = parent->append_child(name.c_str());
    element.append_child(pugi::node_pcdata).set_value(text.c_str());
    return element;
}

// Number, on the reading side, takes nothing above 2147483647; a larger value reads back only in
// signed form, as -1 for 4294967295.
pugi::xml_node ContainerXMLHeader::createElement(pugi::xml_node* parent, const string& name,
                                                 unsigned int value) {
    string text;
    text.format(L"%u", value);
    return createElement(parent, name, text);
}

pugi::xml_node ContainerXMLHeader::createElement(pugi::xml_node* parent, const string& name,
                                                 unsigned long long value) {
    string text;
    // The 64-bit conversion of the Microsoft runtime; a plain %u would take 4294967296 for 0.
    text.format(L"%I64u", value);
    return createElement(parent, name, text);
}

pugi::xml_node ContainerXMLHeader::createElement(pugi::xml_node* parent, const string& name, double value) {
    string text;
    // Six decimals: 25 becomes 25.000000, which Number refuses because of the point, so this does
    // not suit the integer elements.
    text.format(L"%f", value);
    return createElement(parent, name, text);
}

}  // namespace KYV
