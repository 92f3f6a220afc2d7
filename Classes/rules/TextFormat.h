#pragma once

#include <string>
#include <variant>
#include <vector>

/// Fills the placeholders of a text from the game tables. The texts are data, so they are
/// never handed to printf as they are: a text is formatted only when its placeholders take
/// exactly the arguments the code passes (in number, order and kind); otherwise the
/// mismatch is logged and the text is shown as written. No fixed-size buffer is involved.
class TextFormat {
public:
    /// An argument: an integer (%d, %i, %u, %x, %o, %c), a real (%f, %e, %g, %a) or a text (%s).
    using Argument = std::variant<long long, double, std::string>;

    /// The widest field and the longest precision a placeholder may ask: a text is data and
    /// decides no allocation.
    static constexpr int kMostWidth = 64;

    /// The kinds of the arguments as letters: 'd', 'f' or 's'.
    static std::string kindsOf(const std::vector<Argument>& arguments);

    /// The kinds that the placeholders of `text` take, as letters ("" for a text without
    /// placeholders). False when a placeholder is malformed or one that the game never
    /// passes (a width or precision from an argument "*" or above kMostWidth, a length
    /// modifier, %n, %p).
    static bool placeholderKinds(const std::string& text, std::string* kinds);

    /// Whether `text` takes exactly arguments of these kinds.
    static bool accepts(const std::string& text, const std::string& kinds);

    /// The formatted text, or `text` unchanged (with a log line naming `what`) when its
    /// placeholders do not take exactly these arguments.
    static std::string format(const std::string& what, const std::string& text, const std::vector<Argument>& arguments);
};
