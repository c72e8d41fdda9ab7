// The one place where the design's twips become a toolkit's pixels, and back. Depends on nothing.
#pragma once

#include <cmath>

namespace tarvane::layout {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct PixelSize {
    int width = 0, height = 0;
};

// Twips become pixels through the screen's resolution: 1440 twips an inch. A toolkit sizes its
// controls either by their own length in pixels (Win32, where the control's width is what the
// window was made with) or as the pixels between their two edges (GTK), so that edges that meet
// in twips meet on screen at any scale.
class PixelGrid {
  public:
    static constexpr double kTwipsPerInch = 1440.0;
    static constexpr double kUnscaledDotsPerInch = 96.0;

    enum class Sizes { OwnLength, BetweenEdges };

    PixelGrid() = default;
    // A resolution that is no number of dots keeps the unscaled one.
    PixelGrid(double dotsPerInchX, double dotsPerInchY, Sizes sizes)
        : m_dpiX(usable(dotsPerInchX)), m_dpiY(usable(dotsPerInchY)), m_sizes(sizes) {}

    int x(float twips) const { return toPixels(twips, m_dpiX); }
    int y(float twips) const { return toPixels(twips, m_dpiY); }
    float twipsX(int pixels) const { return toTwips(pixels, m_dpiX); }
    float twipsY(int pixels) const { return toTwips(pixels, m_dpiY); }
    int width(float left, float width) const {
        return m_sizes == Sizes::BetweenEdges ? x(left + width) - x(left) : x(width);
    }
    int height(float top, float height) const {
        return m_sizes == Sizes::BetweenEdges ? y(top + height) - y(top) : y(height);
    }

  private:
    static double usable(double dotsPerInch) {
        return std::isfinite(dotsPerInch) && dotsPerInch > 0 ? dotsPerInch : kUnscaledDotsPerInch;
    }
    static int toPixels(float twips, double dpi) {
        return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / kTwipsPerInch));
    }
    static float toTwips(int pixels, double dpi) {
        return static_cast<float>(static_cast<double>(pixels) * kTwipsPerInch / dpi);
    }

    double m_dpiX = kUnscaledDotsPerInch, m_dpiY = kUnscaledDotsPerInch;
    Sizes m_sizes = Sizes::OwnLength;
};

}  // namespace tarvane::layout
