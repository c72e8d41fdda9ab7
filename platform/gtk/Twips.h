// The one place where the design's twips become the logical pixels GTK lays out in, and back.
// Depends on nothing.
#pragma once

#include <cmath>

namespace tarvane::gtk {

// GTK lays out in logical pixels of 1/96 inch and scales them by itself on HiDPI screens, so a
// pixel is 15 twips until the window scales with the desktop's text.
class Twips {
  public:
    int toPixels(float twips) const {
        return static_cast<int>(std::lround(static_cast<double>(twips) / m_perPixel));
    }
    float fromPixels(int pixels) const { return static_cast<float>(pixels) * m_perPixel; }

  private:
    float m_perPixel = 15.0f;
};

}  // namespace tarvane::gtk
