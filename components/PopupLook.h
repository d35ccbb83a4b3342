#pragma once
// Colours and fonts of the popups: the desktop's colours resolved when drawn, the gradient's blend, the
// faces that stand for the classic system fonts, and pictures with a transparent colour.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>

#include <optional>

namespace kvf::components {

// A colour as the properties hold it: fixed, or one of the desktop's, resolved when it is drawn.
class PopupColor
{
public:
    PopupColor(const QColor& color) : m_color(color) {}
    PopupColor(Qt::GlobalColor color) : m_color(color) {}
    PopupColor(QPalette::ColorRole role) : m_role(role) {}

    QColor Resolve() const;
    bool operator==(const PopupColor&) const = default;

private:
    QColor m_color;
    std::optional<QPalette::ColorRole> m_role;
};

// A font with its colour, as the text properties hold them.
struct PopupFont
{
    QFont font;
    PopupColor color = QPalette::WindowText;
};

// The desktop's face for the fixed-pitch system font ("Fixedsys") and for the UI sans-serif font ("MS Sans
// Serif"), at the given height in pixels.
QFont FixedFont(int pixelHeight);
QFont SansFont(int pixelHeight);

// One colour of a gradient from `from` (step 0) to `to` (step n): per channel, from + i * (to - from) / n
// with the division rounded to the nearest integer, halves away from zero.
QColor Blend(const QColor& from, const QColor& to, int i, int n);

// The picture with the colour of its bottom-left pixel made transparent, as pictures drawn over the
// background are.
QImage WithTransparentColor(const QImage& picture);

} // namespace kvf::components
