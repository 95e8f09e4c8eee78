// The XML container header of an image sequence: a document of elements only that gives a
// container type and, per stream, its file name pattern, the number of its first file, its
// properties and its codec private data. Read into stream objects, or built and saved.
#pragma once

#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "common/kyv_string.h"
#include "media/MediaStream.h"

namespace KYV {

class ContainerXMLHeader {
public:
    // Header files larger than this (16 MiB) are neither loaded nor taken for headers.
    static constexpr unsigned long long kMaxHeaderFileSize = 16777216;

    // An empty document and empty lists.
    ContainerXMLHeader();
    // Takes the type and the two lists, builds the document's skeleton and saves it to fileName;
    // a save that fails throws cant_write_file naming the file.
    ContainerXMLHeader(string containerType, string fileName, std::vector<string> fileNamePatterns,
                       std::vector<unsigned long long> firstFileIndices);
    // The streams stay alive: they belong to whoever took them.
    ~ContainerXMLHeader();
    ContainerXMLHeader(const ContainerXMLHeader&) = delete;
    ContainerXMLHeader& operator=(const ContainerXMLHeader&) = delete;

    // True when the file is within the size limit, parses as XML and has a top-level "ZUNK" element.
    static bool IsContainerXMLHeaderFile(const string& fileName);

    // Appends the file's streams, patterns and first indices to the lists. A file that does not
    // load, or is over the size limit, adds nothing. A number element that is not a signed 32-bit
    // number written plainly throws data_exception "'...' is not an integer" (the text cut after
    // 64 characters), an unknown stream type data_exception; a failing Read deletes the streams it
    // made and leaves the lists as they were before the call.
    void Read(const string& fileName);
    // Appends the last stream of the list to the document and saves it; the save's result. An
    // empty stream list, or pattern or first-index lists shorter than it, throws data_exception.
    bool Write(const string& fileName);
    // Saves the document as it is: UTF-8, tab-indented, with the declaration line.
    bool SaveXMLDocument(const string& fileName);

    const std::vector<BaseMediaStream*>& GetMediaStreams() const { return m_mediaStreams; }
    void AddMediaStream(BaseMediaStream& stream) { m_mediaStreams.push_back(&stream); }
    // The list holds the addresses of the elements: it must outlive the header's use of them.
    template <class Stream>
    void SetMediaStreams(std::vector<Stream>& streams) {
        m_mediaStreams.clear();
        for (Stream& stream : streams) m_mediaStreams.push_back(&stream);
    }
    string GetContainerType() const { return m_containerType; }
    void SetContainerType(string containerType) { m_containerType = std::move(containerType); }
    const std::vector<string>& GetFileNamePatterns() const { return m_fileNamePatterns; }
    void SetFileNamePatterns(std::vector<string> patterns) { m_fileNamePatterns = std::move(patterns); }
    std::vector<unsigned long long>& GetFirstFileIndicies() { return m_firstFileIndices; }

    // The type table's name of a subtype; empty text for the TIFF subtypes.
    static string lookUpStreamType(MediaStreamSubtype subtype);
    // A name outside the table throws data_exception naming it.
    MediaStreamSubtype lookUpStreamTypeByString(const string& name) const;

    pugi::xml_node createElement(pugi::xml_node* parent, const string& name);
    pugi::xml_node createElement(pugi::xml_node* parent, const string& name, const string& text);
    pugi::xml_node createElement(pugi::xml_node* parent, const string& name, unsigned int value);
    pugi::xml_node createElement(pugi::xml_node* parent, const string& name, unsigned long long value);
    pugi::xml_node createElement(pugi::xml_node* parent, const string& name, double value);

private:
    // A fresh document holding the root, "Version", "ContainerType" and an empty "MediaStreams".
    void BuildSkeleton();
    // Reads one "MediaStream" element: appends its first index and pattern, returns its stream.
    BaseMediaStream* ReadMediaStream(const pugi::xml_node& element);
    void WriteMediaStream(pugi::xml_node& streams, size_t index);
    void WriteCodecPrivateData(pugi::xml_node& element, const BaseMediaStream& stream);

    std::unique_ptr<pugi::xml_document> m_document;
    std::vector<BaseMediaStream*> m_mediaStreams;  // not owned
    string m_containerType;
    bool m_documentBuilt = false;
    std::vector<string> m_fileNamePatterns;
    std::vector<unsigned long long> m_firstFileIndices;
};

}  // namespace KYV
