// Draws the popups' pictures into the folder given: STRIP.png, the 138 x 3 strip along the bottom of a
// popup with a gradient, and BlueTexture.png, the 216 x 183 blue background of the reminder popups.
// Deterministic, so every build ships the same pictures.

#include <QColor>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// A repeatable grain in [0, 1) for each pixel.
double Grain(int x, int y)
{
    auto h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65536.0;
}

int Channel(double value)
{
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

QImage Strip()
{
    QImage image(138, 3, QImage::Format_RGB888);
    const QColor rows[] = {QColor(190, 220, 255), QColor(70, 130, 220), QColor(20, 50, 140)};
    for (int x = 0; x < image.width(); ++x) {
        // Brightest in the middle, fading towards both ends.
        const double t = 1.0 - std::abs(x - (image.width() - 1) / 2.0) / (image.width() / 2.0);
        for (int y = 0; y < image.height(); ++y) {
            const QColor& c = rows[y];
            image.setPixelColor(x, y,
                                QColor(Channel(c.red() * (0.6 + 0.4 * t)), Channel(c.green() * (0.6 + 0.4 * t)),
                                       Channel(c.blue() * (0.7 + 0.3 * t))));
        }
    }
    return image;
}

QImage BlueTexture()
{
    QImage image(216, 183, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Soft diagonal waves with a fine grain: a brushed, marbled blue.
            const double wave = 0.5 + 0.5 * std::sin(x * 0.09 + y * 0.05 + 1.7 * std::sin(y * 0.07 + x * 0.02));
            const double grain = Grain(x, y);
            image.setPixelColor(x, y,
                                QColor(Channel(15 + 20 * wave + 12 * grain), Channel(55 + 45 * wave + 20 * grain),
                                       Channel(140 + 70 * wave + 30 * grain)));
        }
    }
    // The bottom-left pixel names the colour that is drawn transparent; black appears nowhere else.
    image.setPixelColor(0, image.height() - 1, QColor(0, 0, 0));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")) || !Strip().save(folder.filePath(QStringLiteral("STRIP.png"))) ||
        !BlueTexture().save(folder.filePath(QStringLiteral("BlueTexture.png")))) {
        std::fprintf(stderr, "%s: cannot write the pictures into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
