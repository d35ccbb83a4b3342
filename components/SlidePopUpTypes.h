#pragma once
// The value types of the popup component's properties.

#include <QFlags>

#include <algorithm>

namespace kvf::components {

enum class TOrientation { mbHorizontal, mbVertical };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TSlideImageDrawMethod { dmActualSize, dmTile, dmFit };
enum class TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

enum class TSlidePopupOption {
    spAutoOpenURL = 0x1,    // open URL with the shell on a click on the text
    spCascadePopups = 0x2,  // stack popups above each other
    spAllowScroll = 0x4,    // slide the popup out at its start
    spAllowHyperlink = 0x8, // the text is a link: hover font, URL click
};
Q_DECLARE_FLAGS(TSlidePopupOptions, TSlidePopupOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSlidePopupOptions)

// Pixels per slide step, 1 to 50; values outside are brought to the nearest end.
class TScrollSpeed
{
public:
    constexpr TScrollSpeed(int pixels = 9) : m_pixels(std::clamp(pixels, 1, 50)) {}
    constexpr operator int() const { return m_pixels; }

private:
    int m_pixels;
};

} // namespace kvf::components
