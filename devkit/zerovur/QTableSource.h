// The q vector tables of a real decoding context, for the reference model and the pattern coder:
// their builder has tests of its own, and nothing else is taken from the decoder.
#pragma once

#include <memory>

#include "devkit/zerovur/ZerovurReference.h"

namespace KYV {
class BinaryDecoder;
}

namespace KYV::devkit {

class QTableSource {
public:
    // A decoder initialised for the geometry (zoomed, as the reference model takes it), 32-bit
    // pixels in blue-green-red order with the alpha byte 255, as the decoding engine sets it up.
    explicit QTableSource(const ZerovurGeometry& g);
    ~QTableSource();
    QTableSource(const QTableSource&) = delete;
    QTableSource& operator=(const QTableSource&) = delete;

    // Valid while this object lives.
    const ZerovurQTables& Tables() const { return m_tables; }

private:
    std::unique_ptr<BinaryDecoder> m_decoder;
    ZerovurQTables m_tables;
};

}  // namespace KYV::devkit
