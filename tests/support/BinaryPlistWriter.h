#pragma once
// Writes binary property lists ("bplist00") object by object, for tests of the readers:
// each call adds one object and answers its number; containers name their items by number
// (also numbers not added yet, or their own), and `finish` lays out the offset table and
// the trailer. Nothing here checks what it is given.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kumo::test {

class BinaryPlistWriter {
public:
    using Ref = std::uint64_t;

    Ref boolean(bool value) { return add({static_cast<char>(value ? 0x09 : 0x08)}); }

    /// An integer of the smallest width that holds it (negative ones take 8 bytes).
    Ref integer(std::int64_t value) {
        if (value < 0) {
            return add(std::string(1, '\x13') + bigEndian(static_cast<std::uint64_t>(value), 8));
        }
        const std::uint64_t v = static_cast<std::uint64_t>(value);
        const int low = v <= 0xFF ? 0 : v <= 0xFFFF ? 1 : v <= 0xFFFFFFFFu ? 2 : 3;
        return add(std::string(1, static_cast<char>(0x10 | low)) + bigEndian(v, std::size_t{1} << low));
    }
    /// A 16-byte integer, its high and low halves.
    Ref integer128(std::uint64_t high, std::uint64_t low) {
        return add(std::string(1, '\x14') + bigEndian(high, 8) + bigEndian(low, 8));
    }
    Ref real(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return add(std::string(1, '\x23') + bigEndian(bits, 8));
    }
    Ref real32(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return add(std::string(1, '\x22') + bigEndian(bits, 4));
    }
    /// Seconds since 2001-01-01T00:00:00Z.
    Ref date(double seconds) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        return add(std::string(1, '\x33') + bigEndian(bits, 8));
    }
    Ref data(std::string_view bytes) { return add(header(0x4, bytes.size()) + std::string(bytes)); }
    /// Eight-bit text.
    Ref ascii(std::string_view text) { return add(header(0x5, text.size()) + std::string(text)); }
    /// UTF-16 text, by code unit.
    Ref utf16(const std::vector<std::uint16_t>& units) {
        std::string bytes = header(0x6, units.size());
        for (std::uint16_t unit : units) {
            bytes += bigEndian(unit, 2);
        }
        return add(bytes);
    }
    Ref array(std::vector<Ref> items) {
        objects_.push_back({header(0xA, items.size()), std::move(items), 0, 0});
        return objects_.size() - 1;
    }
    /// An array holding one object `uses` times, its references written only at `finish`:
    /// files of millions of uses without a reference held for each.
    Ref arrayOfOne(Ref item, std::size_t uses) {
        objects_.push_back({header(0xA, uses), {}, item, uses});
        return objects_.size() - 1;
    }
    Ref dictionary(const std::vector<std::pair<Ref, Ref>>& entries) {
        std::vector<Ref> refs;
        for (const auto& entry : entries) {
            refs.push_back(entry.first);
        }
        for (const auto& entry : entries) {
            refs.push_back(entry.second);
        }
        objects_.push_back({header(0xD, entries.size()), std::move(refs), 0, 0});
        return objects_.size() - 1;
    }
    /// Any bytes as an object.
    Ref raw(std::string bytes) { return add(std::move(bytes)); }

    /// The file, with `top` as its top object; the widths of offsets and references are
    /// the smallest that hold them unless given.
    std::string finish(Ref top, int offsetWidth = 0, int refWidth = 0) const {
        if (refWidth == 0) {
            refWidth = widthOf(objects_.size());
        }
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const Object& object : objects_) {
            offsets.push_back(out.size());
            out += object.bytes;
            for (Ref ref : object.refs) {
                out += bigEndian(ref, static_cast<std::size_t>(refWidth));
            }
            if (object.uses > 0) {
                const std::string one = bigEndian(object.used, static_cast<std::size_t>(refWidth));
                out.reserve(out.size() + object.uses * one.size());
                for (std::size_t i = 0; i < object.uses; ++i) {
                    out += one;
                }
            }
        }
        const std::uint64_t tableAt = out.size();
        if (offsetWidth == 0) {
            offsetWidth = widthOf(tableAt);
        }
        for (std::uint64_t offset : offsets) {
            out += bigEndian(offset, static_cast<std::size_t>(offsetWidth));
        }
        out += std::string(6, '\0');
        out += static_cast<char>(offsetWidth);
        out += static_cast<char>(refWidth);
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(tableAt, 8);
        return out;
    }

private:
    struct Object {
        std::string bytes;
        std::vector<Ref> refs;
        Ref used = 0;           // of arrayOfOne: the object
        std::size_t uses = 0;   // and how often
    };

    Ref add(std::string bytes) {
        objects_.push_back({std::move(bytes), {}, 0, 0});
        return objects_.size() - 1;
    }

    static std::string bigEndian(std::uint64_t value, std::size_t width) {
        std::string out(width, '\0');
        for (std::size_t i = 0; i < width; ++i) {
            out[width - 1 - i] = static_cast<char>(value >> (8 * i));
        }
        return out;
    }

    static int widthOf(std::uint64_t value) { return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8; }

    // A marker with its size, the size following as an integer when it is 15 or more.
    static std::string header(int kind, std::size_t size) {
        if (size < 15) {
            return std::string(1, static_cast<char>(kind << 4 | static_cast<int>(size)));
        }
        const int low = size <= 0xFF ? 0 : size <= 0xFFFF ? 1 : size <= 0xFFFFFFFFu ? 2 : 3;
        return std::string(1, static_cast<char>(kind << 4 | 0x0F)) + std::string(1, static_cast<char>(0x10 | low)) +
               bigEndian(size, std::size_t{1} << low);
    }

    std::vector<Object> objects_;
};

}  // namespace kumo::test
