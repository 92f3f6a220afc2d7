/*
 * Holds the node, definition and collision detector of one display choice as counted references.
 * The setters and the destructor all go through setRetained, so a choice shares ownership of its
 * parts until they are replaced or it is destroyed.
 */
#include "kumo/studio/armature/DecorativeDisplay.h"

#include "kumo/studio/armature/RetainedField.h"

namespace studio {

DecorativeDisplay* DecorativeDisplay::create() {
    auto* display = new DecorativeDisplay();
    display->init();
    display->autorelease();
    return display;
}

DecorativeDisplay::~DecorativeDisplay() {
    setRetained<kumo::Node>(_display, nullptr);
    setRetained<DisplayData>(_displayData, nullptr);
    setRetained<ColliderDetector>(_colliderDetector, nullptr);
}

void DecorativeDisplay::setDisplay(kumo::Node* display) { setRetained(_display, display); }

void DecorativeDisplay::setDisplayData(DisplayData* displayData) { setRetained(_displayData, displayData); }

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    setRetained(_colliderDetector, detector);
}

}  // namespace studio
