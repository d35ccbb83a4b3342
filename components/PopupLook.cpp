/*
 * Resolves popup colours and fonts and prepares pictures. Blend interpolates gradient colours with
 * integer rounding, PopupColor defers the palette lookup to drawing time, and WithTransparentColor
 * keys out one colour.
 */
#include "components/PopupLook.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace kvf::components {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int MulDivRounded(int a, int b, int c)
{
    // The product is formed in long long so that i * (b - a) cannot overflow int.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // Adding or subtracting half before truncating rounds halves away from zero: 255 / 2 gives
    // 128, and -255 / 2 gives -128.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

QColor Blend(const QColor& from, const QColor& to, int i, int n)
{
    if (n <= 0) {
        return from;
    }
    const auto channel = [&](int a, int b) { return (a + MulDivRounded(i, b - a, n)) & 0xFF; };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

QColor PopupColor::Resolve() const
{
    // A role is looked up in the application's active palette at each call, so a desktop colour
    // change shows at the next draw.
    return m_role ? QGuiApplication::palette().color(QPalette::Active, *m_role) : m_color;
}

QFont FixedFont(int pixelHeight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelHeight);
    return font;
}

QFont SansFont(int pixelHeight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelHeight);
    return font;
}

QImage WithTransparentColor(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        return image;
    }
    // Only RGB is compared, so the alpha of the key pixel does not matter; each matching pixel
    // becomes fully transparent black.
    const QRgb key = image.pixel(0, image.height() - 1) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & RGB_MASK) == key) {
                line[x] = 0;
            }
        }
    }
    return image;
}

} // namespace kvf::components
