#pragma once

#include "kumo/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace kumo {

/// The class registry: a class name ("Button", "ButtonReader", ...) mapped to a function
/// that makes an instance of that class. It holds every studio class (widgets, property
/// readers, components) from the moment it is made; the layout loader asks it for widgets
/// and property readers by name.
///
/// One process-wide instance, created on first use and never destroyed. Main thread only
/// after start-up.
class ObjectFactory {
public:
    /// Makes one instance: a new autoreleased object, or a singleton that nobody releases.
    using Instance = Ref* (*)();

    /// A registration record. Constructing one with a name registers it (a program's own
    /// classes can join the registry that way); copies do not register again.
    struct TypeInfo {
        TypeInfo() = default;
        /// Copies both and registers the record with the registry.
        TypeInfo(const std::string& type, Instance instance);
        TypeInfo(const TypeInfo& other) = default;
        TypeInfo& operator=(const TypeInfo& other) = default;
        /// Leaves an empty record behind.
        ~TypeInfo();

        std::string _class;
        Instance _fun = nullptr;
    };

    static ObjectFactory* getInstance();

    virtual ~ObjectFactory();

    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    /// Stores a copy under the record's name. The first registration of a name wins: a
    /// later record of the same name is dropped.
    void registerType(const TypeInfo& type);

    /// What the create function registered under the name returns; null for a name that
    /// is not registered (the lookup leaves the registry unchanged) or a null function.
    Ref* createObject(const std::string& name);

private:
    ObjectFactory();

    std::unordered_map<std::string, TypeInfo> _typeMap;
};

}  // namespace kumo
