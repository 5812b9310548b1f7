#include "Numbers.h"

#include <cmath>

namespace brakka
{
namespace
{
// A decimal number and nothing else: sign, digits, point, exponent. JUCE's
// reader accumulates the exponent in an int, so one of more than four
// significant digits (out of a double's range anyway) is refused before it
// gets there.
bool isPlainNumber (juce::String::CharPointerType p)
{
    auto digits = [&p]
    {
        int n = 0;
        for (; p.isDigit(); ++p)
            ++n;
        return n;
    };

    if (*p == '-' || *p == '+')
        ++p;

    auto mantissaDigits = digits();
    if (*p == '.')
    {
        ++p;
        mantissaDigits += digits();
    }

    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        int zeros = 0;
        for (; *p == '0'; ++p)
            ++zeros;
        const auto significant = digits();
        if (zeros + significant == 0 || significant > 4)
            return false;
    }

    return p.findEndOfWhitespace().isEmpty();
}
} // namespace

bool parseFiniteNumber (const juce::String& text, double& result)
{
    // JUCE's own reader ignores the C locale, so "0.25" parses under a host
    // that has switched to a decimal comma.
    const auto start = text.getCharPointer().findEndOfWhitespace();

    if (! isPlainNumber (start))
        return false;

    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue (end);

    if (end == start || ! end.findEndOfWhitespace().isEmpty() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}
} // namespace brakka
