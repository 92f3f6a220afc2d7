/*
 * Parses brace notation into points, sizes and rectangles. splitWithForm cuts one "{a,b}" group
 * into two text pieces, and number turns each piece into a float. RectFromString first cuts its
 * text into two such groups and sends both through the same splitter. A structural error gives the
 * type's ZERO value, never a partial result.
 */
#include "kumo/foundation/GeometryText.h"

#include "kumo/foundation/NumberUtils.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace kumo {

namespace {

// Narrowing a double beyond the float range is undefined; the texts come from files, so
// saturate to infinity as IEEE rounding would.
float toFloat(double value) {
    // NaN compares false with both limits below, so it is handled before them.
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (value > static_cast<double>(FLT_MAX)) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -static_cast<double>(FLT_MAX)) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

float number(const std::string& piece) {
    return toFloat(utils::atof(piece.c_str()));
}

// Reads the two comma-separated pieces between the first "{" and the first "}".
bool splitWithForm(const std::string& content, std::vector<std::string>& strs) {
    if (content.empty()) {
        return false;
    }
    const auto left = content.find('{');
    const auto right = content.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return false;
    }
    const std::string inner = content.substr(left + 1, right - left - 1);
    // A brace left inside means nesting: "{{1,2}" gives the inner text "{1,2" and is rejected.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }

    std::string::size_type start = 0;
    while (true) {
        const auto comma = inner.find(',', start);
        if (comma == std::string::npos) {
            strs.push_back(inner.substr(start));
            break;
        }
        strs.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }

    // The count includes whatever strs held on entry, so callers pass an empty vector. "{1,2,3}"
    // gives three pieces and "{1,}" an empty second one; both fail.
    if (strs.size() == 2 && !strs[0].empty() && !strs[1].empty()) {
        return true;
    }
    strs.clear();
    return false;
}

}  // namespace

Vec2 PointFromString(const std::string& str) {
    std::vector<std::string> pieces;
    if (!splitWithForm(str, pieces)) {
        return Vec2::ZERO;
    }
    return Vec2(number(pieces[0]), number(pieces[1]));
}

Size SizeFromString(const std::string& str) {
    std::vector<std::string> pieces;
    if (!splitWithForm(str, pieces)) {
        return Size::ZERO;
    }
    return Size(number(pieces[0]), number(pieces[1]));
}

Rect RectFromString(const std::string& str) {
    if (str.empty()) {
        return Rect::ZERO;
    }
    const auto left = str.find('{');
    // The rectangle ends at the third "}".
    auto right = str.find('}');
    // In "{{1,2},{3,4}}" the closing braces are at 5, 11 and 12, so right ends at 12 and the
    // content becomes "{1,2},{3,4}".
    for (int i = 0; i < 2 && right != std::string::npos; ++i) {
        right = str.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return Rect::ZERO;
    }
    const std::string content = str.substr(left + 1, right - left - 1);

    const auto pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    // Searching from the point's closing brace skips the comma inside the point. In the example
    // that brace is at 4 and the comma found is at 5, leaving "{1,2}" and "{3,4}".
    const auto comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }

    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, comma), point) ||
        !splitWithForm(content.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(number(point[0]), number(point[1]), number(size[0]), number(size[1]));
}

}  // namespace kumo
