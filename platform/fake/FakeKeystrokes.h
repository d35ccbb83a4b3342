#pragma once
// Records keystrokes as readable words: "v13+" / "v13-" for key events (extended: "v13x+"),
// "c:A" for a character (with "/shift" when Shift may be added), "flush".

#include "platform/Keystrokes.h"

#include <QString>
#include <QStringList>

namespace kvf::platform::fake {

class FakeKeystrokes : public Keystrokes
{
public:
    bool available = true;
    QStringList events;
    std::u32string prepared;

    bool Available() const override { return available; }
    void KeyEvent(int virtualKey, bool down, bool extended) override
    {
        events << QStringLiteral("v%1%2%3").arg(virtualKey).arg(extended ? "x" : "").arg(down ? '+' : '-');
    }
    bool typable = true; // what TypeCharacter answers
    bool TypeCharacter(char32_t character, bool addShift) override
    {
        const char32_t text[] = {character};
        events << QStringLiteral("c:") + QString::fromUcs4(text, 1) + (addShift ? QStringLiteral("/shift") : QString());
        return typable;
    }
    void Prepare(std::u32string_view characters) override { prepared = characters; }
    void Flush() override { events << QStringLiteral("flush"); }
};

} // namespace kvf::platform::fake
