// The one place where the design's twips become the logical pixels GTK lays out in, and back.
// Depends on nothing.
#pragma once

#include <cmath>

namespace tarvane::gtk {

// GTK lays out in logical pixels and scales them by its integer scale itself; the desktop's text
// scale (its text resolution in dots per inch, 96 unscaled) grows the fonts, and places and sizes
// grow with it, as on Windows, where twips become pixels through the DPI: 1440 twips an inch.
class Twips {
  public:
    static constexpr double kTwipsPerInch = 1440.0;
    static constexpr double kUnscaledDotsPerInch = 96.0;

    // A resolution that is no number of dots keeps the unscaled one.
    void setDotsPerInch(double dotsPerInch) {
        m_perPixel =
            kTwipsPerInch /
            (std::isfinite(dotsPerInch) && dotsPerInch > 0 ? dotsPerInch : kUnscaledDotsPerInch);
    }

    int toPixels(float twips) const {
        return static_cast<int>(std::lround(static_cast<double>(twips) / m_perPixel));
    }
    // A size as the pixels between its two edges, so that edges that meet in twips meet on
    // screen: a label put at the list's Left + Width - its own Width ends on the list's right
    // edge at any scale.
    int span(float start, float size) const { return toPixels(start + size) - toPixels(start); }
    float fromPixels(int pixels) const {
        return static_cast<float>(static_cast<double>(pixels) * m_perPixel);
    }

  private:
    double m_perPixel = kTwipsPerInch / kUnscaledDotsPerInch;
};

}  // namespace tarvane::gtk
