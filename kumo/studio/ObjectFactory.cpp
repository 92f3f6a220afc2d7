#include "kumo/studio/ObjectFactory.h"

#include "kumo/studio/ClassRegistration.h"

namespace kumo {

ObjectFactory::TypeInfo::TypeInfo(const std::string& type, Instance instance) : _class(type), _fun(instance) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TypeInfo::~TypeInfo() {
    _class.clear();
    _fun = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    // Never destroyed: records of other translation units may still register or be
    // destroyed after this one's statics would have gone.
    static ObjectFactory* instance = [] {
        auto* factory = new ObjectFactory();
        studio::registerStudioClasses(*factory);
        return factory;
    }();
    return instance;
}

ObjectFactory::ObjectFactory() { _typeMap.max_load_factor(1.0f); }

ObjectFactory::~ObjectFactory() { _typeMap.clear(); }

void ObjectFactory::registerType(const TypeInfo& type) { _typeMap.try_emplace(type._class, type); }

Ref* ObjectFactory::createObject(const std::string& name) {
    // A plain find: a miss must not leave an empty entry that would shadow a later
    // registration of the name.
    const auto found = _typeMap.find(name);
    if (found == _typeMap.end() || found->second._fun == nullptr) {
        return nullptr;
    }
    return found->second._fun();
}

}  // namespace kumo
