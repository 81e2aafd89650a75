#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// How far apart two colours are to the eye, as WCAG 2 measures it: relative luminance
// from linearised sRGB channels, and the ratio (L1 + 0.05) / (L2 + 0.05), from 1 to 21.
namespace ContrastRatio {

inline double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

inline double relativeLuminance(const QColor& color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

inline double between(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace ContrastRatio
