/*
 * Makes contours that the autorelease pool frees unless someone retains them.
 */
#include "kumo/studio/armature/ContourData.h"

namespace studio {

ContourData* ContourData::create() {
    auto* data = new ContourData();
    data->init();
    data->autorelease();
    return data;
}

}  // namespace studio
