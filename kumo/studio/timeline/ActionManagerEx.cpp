/*
 * Keeps the action lists of loaded layouts in one map, keyed by file name, and finds an action by
 * file and action name. Both init methods build a complete list first and hand it to store, which
 * keeps it only if the name is new. The root is held as a bare pointer, so store puts it under
 * watch, and forgetTarget later removes what refers to a node that goes away.
 */
#include "kumo/studio/timeline/ActionManagerEx.h"

#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/timeline/TimelineTargetWatch.h"

#include <cstring>
#include <new>

namespace studio {

namespace {

ActionManagerEx* s_instance = nullptr;

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new (std::nothrow) ActionManagerEx();
    }
    return s_instance;
}

void ActionManagerEx::destroyInstance() {
    if (s_instance == nullptr) {
        return;
    }
    // Actions are stopped while the store is still reachable. The pointer is cleared before the
    // release, so a forgetTarget call arriving during deletion finds no store.
    s_instance->releaseActions();
    ActionManagerEx* instance = s_instance;
    s_instance = nullptr;
    instance->release();
}

ActionManagerEx::~ActionManagerEx() = default;

void ActionManagerEx::forgetTarget(kumo::Node* target) {
    if (s_instance == nullptr || target == nullptr) {
        return;
    }
    const auto* asRef = static_cast<kumo::Ref*>(target);
    auto& dic = s_instance->_actionDic;
    // Erasing yields the next iterator, so the loop advances by itself only when the entry stays.
    for (auto it = dic.begin(); it != dic.end();) {
        if (it->second.root == asRef) {
            it = dic.erase(it);
            continue;
        }
        for (ActionObject* action : it->second.actions) {
            action->forgetTarget(target);
        }
        ++it;
    }
}

void ActionManagerEx::store(const char* fileName, kumo::Vector<ActionObject*>&& list, kumo::Ref* root) {
    const std::string key = fileName != nullptr ? fileName : "";
    if (_actionDic.find(key) != _actionDic.end()) {
        // The name already present wins: the list just built is dropped, and this root is not put
        // under watch.
        return;
    }
    _actionDic.emplace(key, Entry{std::move(list), root});
    TimelineTargetWatch::watch(dynamic_cast<kumo::Node*>(root));
}

void ActionManagerEx::initWithDictionary(const char* fileName, const rapidjson::Value& dic, kumo::Ref* root) {
    const JsonHelper* json = JsonHelper::getInstance();
    kumo::Vector<ActionObject*> list;
    const int count = json->getArrayCount(dic, "actionlist");
    for (int i = 0; i < count; ++i) {
        ActionObject* action = ActionObject::create();
        action->initWithDictionary(json->getDictionaryFromArray(dic, "actionlist", i), root);
        list.pushBack(action);
    }
    store(fileName, std::move(list), root);
}

void ActionManagerEx::initWithBinary(const char* fileName, kumo::Ref* root, const KsbLoader* loader,
                                     const KsbNode* node) {
    kumo::Vector<ActionObject*> list;
    const KsbNode* actionList = nullptr;
    // Only the first child named actionlist counts. A null node gives an empty list, which is
    // still stored and so claims the file name.
    for (int i = 0; node != nullptr && i < node->getChildNum(); ++i) {
        const KsbNode* child = node->getChild(loader, i);
        if (std::strcmp(child->getName(loader), "actionlist") == 0) {
            actionList = child;
            break;
        }
    }
    for (int i = 0; actionList != nullptr && i < actionList->getChildNum(); ++i) {
        ActionObject* action = ActionObject::create();
        action->initWithBinary(loader, actionList->getChild(loader, i), root);
        list.pushBack(action);
    }
    store(fileName, std::move(list), root);
}

ActionObject* ActionManagerEx::getActionByName(const char* fileName, const char* actionName) const {
    const auto found = _actionDic.find(fileName != nullptr ? fileName : "");
    if (found == _actionDic.end() || actionName == nullptr) {
        return nullptr;
    }
    // When names repeat within a layout, the first in list order is returned.
    for (ActionObject* action : found->second.actions) {
        if (std::strcmp(action->getName(), actionName) == 0) {
            return action;
        }
    }
    return nullptr;
}

void ActionManagerEx::releaseActions() {
    // Clearing the map alone would drop the objects without stopping what they run.
    for (auto& [name, entry] : _actionDic) {
        for (ActionObject* action : entry.actions) {
            action->stop();
        }
    }
    _actionDic.clear();
}

}  // namespace studio
