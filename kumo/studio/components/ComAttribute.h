#pragma once

#include "kumo/foundation/Value.h"
#include "kumo/scene/nodes/Component.h"

#include <rapidjson/document.h>

namespace studio {

/// Key/value attributes of a studio scene node, read from a JSON file the description
/// names. Registered as "ComAttribute".
class ComAttribute : public kumo::Component {
public:
    static ComAttribute* create();
    /// For the class registry.
    static kumo::Ref* createInstance();

    ComAttribute();
    ~ComAttribute() override = default;

    bool init() override { return true; }
    /// Reads the description's JSON file (resource type 0) into the document; false when
    /// there is none or it does not parse.
    bool serialize(void* description) override;

    const rapidjson::Document& getDocument() const { return _document; }
    kumo::ValueMap& getDictionary() { return _dict; }

private:
    kumo::ValueMap _dict;
    rapidjson::Document _document;
};

}  // namespace studio
