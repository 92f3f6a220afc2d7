#pragma once

#include "kumo/studio/reader/LayoutReader.h"

namespace studio {

/// Reads the options of a PageView exactly as a Layout's; its pages come from the node's
/// children.
class PageViewReader : public ReaderInstance<PageViewReader, LayoutReader> {
protected:
    friend class ReaderInstance<PageViewReader, LayoutReader>;
    PageViewReader() = default;
};

}  // namespace studio
