// Turns a list of opened byte streams into the container reader that understands them; the first
// byte stream's kind decides.
#pragma once

#include <vector>

#include "common/kyv_bytestream.h"
#include "media/MediaContainer.h"

namespace KYV {

class MediaContainerFactory {
public:
    // A new reader that the caller deletes. The factory takes every byte stream of the list, on
    // success and on failure: the reader owns those it uses, the others are deleted. The first
    // stream's position is left as it was.
    static IMediaContainerReader* CreateMediaContainerReader(std::vector<IByteStream*> byteStreams);
};

}  // namespace KYV
