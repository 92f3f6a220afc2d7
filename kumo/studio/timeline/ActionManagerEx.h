#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/studio/timeline/ActionObject.h"

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>

namespace kumo {
class Node;
}

namespace studio {

class KsbLoader;
class KsbNode;

/// The timelines of the loaded layouts, kept by the layout's path as it was given to the
/// loader. A layout loaded again while its first widget tree lives keeps the first load's
/// timelines. The timelines do not own their widgets: when a bound widget goes, its nodes
/// are unbound, and when a layout's root goes, that layout's timelines are dropped.
///
/// Process-wide, created on first use; main thread only.
class ActionManagerEx : public kumo::Ref {
public:
    static ActionManagerEx* getInstance();
    /// Stops and drops every timeline, then deletes the store.
    static void destroyInstance();
    /// Told by a watched widget that it is going: unbinds it everywhere, and drops the
    /// timelines of the layout it is the root of. Nothing when there is no store.
    static void forgetTarget(kumo::Node* target);

    /// Builds the timelines of a JSON layout's "animation" section for the widget tree
    /// under `root` and keeps them under `fileName`.
    void initWithDictionary(const char* fileName, const rapidjson::Value& dic, kumo::Ref* root);
    /// The same from the root node of a binary layout.
    void initWithBinary(const char* fileName, kumo::Ref* root, const KsbLoader* loader, const KsbNode* node);

    /// The timeline of that name of a layout, or null.
    ActionObject* getActionByName(const char* fileName, const char* actionName) const;

    /// Stops every timeline of every layout, then drops them all.
    void releaseActions();

private:
    ActionManagerEx() = default;
    ~ActionManagerEx() override;

    /// Keeps the list under the name unless one is there; watches the root.
    void store(const char* fileName, kumo::Vector<ActionObject*>&& list, kumo::Ref* root);

    struct Entry {
        kumo::Vector<ActionObject*> actions;
        kumo::Ref* root = nullptr;  // not retained; watched
    };
    std::unordered_map<std::string, Entry> _actionDic;
};

}  // namespace studio
