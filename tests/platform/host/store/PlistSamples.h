#pragma once
// Property lists at the limits the readers and writers share, made by hand so that they
// do not depend on the writers under test.

#include "kumo/platform/host/store/Plist.h"
#include "support/BinaryPlistWriter.h"

#include <optional>
#include <string>

namespace hosttest {

using host::PlistValue;

/// `containers` arrays (or dictionaries, each holding the next under "in"), the innermost
/// holding `leaf`, or nothing.
inline PlistValue nestedValue(int containers, bool dictionaries, const std::optional<PlistValue>& leaf) {
    PlistValue value = dictionaries ? PlistValue(PlistValue::Dictionary{}) : PlistValue(PlistValue::Array{});
    if (leaf) {
        value = dictionaries ? PlistValue(PlistValue::Dictionary{{"in", *leaf}}) : PlistValue(PlistValue::Array{*leaf});
    }
    for (int i = 1; i < containers; ++i) {
        value = dictionaries ? PlistValue(PlistValue::Dictionary{{"in", value}}) : PlistValue(PlistValue::Array{value});
    }
    return value;
}

/// The same nesting as XML text, the leaf given as its element (empty: none).
inline std::string nestedXml(int containers, bool dictionaries, const std::string& leaf) {
    std::string text;
    for (int i = 0; i < containers; ++i) {
        text += dictionaries ? (i + 1 < containers || !leaf.empty() ? "<dict><key>in</key>" : "<dict>") : "<array>";
    }
    text += leaf;
    for (int i = 0; i < containers; ++i) {
        text += dictionaries ? "</dict>" : "</array>";
    }
    return text;
}

/// The same nesting in the binary form, the leaf being the text "leaf" when there is one.
inline std::string nestedBinary(int containers, bool dictionaries, bool withLeaf) {
    kumo::test::BinaryPlistWriter w;
    using Ref = kumo::test::BinaryPlistWriter::Ref;
    const Ref key = w.ascii("in");
    std::optional<Ref> inner;
    if (withLeaf) {
        inner = w.ascii("leaf");
    }
    for (int i = 0; i < containers; ++i) {
        if (dictionaries) {
            inner = inner ? w.dictionary({{key, *inner}}) : w.dictionary({});
        } else {
            inner = inner ? w.array({*inner}) : w.array({});
        }
    }
    return w.finish(*inner);
}

/// A binary save whose dictionary {"x": [1], "y": 2} is used twice: under "a" at the top,
/// and under "b" at the end of a chain of arrays, as deep as a dictionary may lie, where
/// its entry "x" lies too deep. Its use under "a" is read first unless `deepUseFirst`.
inline std::string sharedDictionaryUsedTooDeep(bool deepUseFirst) {
    kumo::test::BinaryPlistWriter w;
    using Ref = kumo::test::BinaryPlistWriter::Ref;
    const Ref shared = w.dictionary({{w.ascii("x"), w.array({w.integer(1)})}, {w.ascii("y"), w.integer(2)}});
    Ref chain = shared;
    for (int i = 0; i < host::Plist::kMaxDepth - 2; ++i) {
        chain = w.array({chain});
    }
    const std::pair<Ref, Ref> a{w.ascii("a"), shared};
    const std::pair<Ref, Ref> b{w.ascii("b"), chain};
    return w.finish(w.dictionary(deepUseFirst ? std::vector<std::pair<Ref, Ref>>{b, a}
                                              : std::vector<std::pair<Ref, Ref>>{a, b}));
}

/// What a salvaging read of `sharedDictionaryUsedTooDeep` keeps.
inline PlistValue sharedDictionaryUsedTooDeepAsRead() {
    PlistValue deep(PlistValue::Dictionary{{"y", PlistValue(2)}});
    for (int i = 0; i < host::Plist::kMaxDepth - 2; ++i) {
        deep = PlistValue(PlistValue::Array{deep});
    }
    return PlistValue(PlistValue::Dictionary{
        {"a", PlistValue(PlistValue::Dictionary{{"x", PlistValue(PlistValue::Array{PlistValue(1)})},
                                                {"y", PlistValue(2)}})},
        {"b", deep}});
}

/// Whether the bytes are well-formed UTF-8, by the table of well-formed byte sequences:
/// what a strict reader of an XML document asks of it.
inline bool isWellFormedUtf8(std::string_view text) {
    struct Row {
        unsigned char lowLead, highLead;
        int length;
        unsigned char lowSecond, highSecond;
    };
    static constexpr Row kRows[] = {
        {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
        {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
        {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const Row* row = nullptr;
        for (const Row& r : kRows) {
            if (lead >= r.lowLead && lead <= r.highLead) {
                row = &r;
            }
        }
        if (row == nullptr || i + static_cast<size_t>(row->length) > text.size()) {
            return false;
        }
        for (int k = 1; k < row->length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            const unsigned char low = k == 1 ? row->lowSecond : 0x80;
            const unsigned char high = k == 1 ? row->highSecond : 0xBF;
            if (byte < low || byte > high) {
                return false;
            }
        }
        i += static_cast<size_t>(row->length);
    }
    return true;
}

}  // namespace hosttest
