#pragma once

namespace kumo {

/// Objects that copy themselves. Shared copyable classes derive from Ref first and
/// Clonable second.
class Clonable {
public:
    /// A new object of the same kind with the same contents, autoreleased.
    virtual Clonable* clone() const = 0;

    virtual ~Clonable() = default;

protected:
    Clonable() = default;
    Clonable(const Clonable&) = default;
    Clonable& operator=(const Clonable&) = default;
};

}  // namespace kumo
