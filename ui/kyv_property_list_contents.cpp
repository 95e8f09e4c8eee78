// A developer aid of the property list: the element tree of an XML file, written to the trace.

#include <pugixml.hpp>

#include <algorithm>

#include "common/kyv_trace.h"
#include "ui/kyv_property_list.h"

namespace KYV {

namespace {
// Visits the nodes in document order without recursion, so no depth of nesting can
// exhaust the stack. Each element is indented by one tab per level, its attributes by two more.
class ElementTracer : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element) return true;
        // A trace line holds at most 2046 characters: a deeper indent would only be cut off.
        const string indent(std::min<size_t>(size_t(depth()), 2046), L'\t');
        trace(L"%sXML node: %s\n", indent.c_str(), node.name());
        const string attributeIndent = indent + L"\t\t";
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute())
            trace(L"%sAttribute '%s': %s\n", attributeIndent.c_str(), attribute.name(), attribute.value());
        return true;
    }
};
}  // namespace

void PropertyListWindow::SetContents(const string& path) {
    pugi::xml_document document;
    // A missing or damaged file traces what was loaded of it, which may be nothing.
    document.load_file(path.c_str());
    ElementTracer tracer;
    document.traverse(tracer);
}

}  // namespace KYV
