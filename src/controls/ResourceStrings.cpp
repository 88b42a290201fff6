/*
 * Keeps the built-in texts in process-wide tables: English defaults fixed at compile time,
 * replacements, and one flag per id saying a replacement was set. resourceString checks the flag,
 * so a replacement that is an empty string still wins over the default.
 */
#include "ResourceStrings.h"

#include <array>

namespace controls {

namespace {

// Each entry expands to its text in enum order, so index size_t(id) finds that id's default.
constexpr std::array<const char *, size_t(Res::Count)> kDefaults = {
#define ORCHIDVALE_RESOURCE_TEXT(id, text) text,
    ORCHIDVALE_RESOURCE_STRINGS(ORCHIDVALE_RESOURCE_TEXT)
#undef ORCHIDVALE_RESOURCE_TEXT
};

// The replacements, process-wide: the controls run on the one user-interface thread.
std::array<QString, size_t(Res::Count)> &replacements()
{
    static std::array<QString, size_t(Res::Count)> texts;
    return texts;
}

std::array<bool, size_t(Res::Count)> &replaced()
{
    // Value-initialised: every flag starts false.
    static std::array<bool, size_t(Res::Count)> flags{};
    return flags;
}

} // namespace

QString defaultResourceString(Res id)
{
    // at() throws std::out_of_range for Res::Count or any value past it.
    return QString::fromLatin1(kDefaults.at(size_t(id)));
}

QString resourceString(Res id)
{
    const size_t i = size_t(id);
    return replaced().at(i) ? replacements().at(i) : defaultResourceString(id);
}

void setResourceString(Res id, const QString &text)
{
    const size_t i = size_t(id);
    replacements().at(i) = text;
    replaced().at(i) = true;
}

QString withoutAccelerator(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // "&&" gives one literal '&' and a lone '&' is dropped, even at the end: "Save &&
            // &Exit" becomes "Save & Exit".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                out += text.at(++i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

} // namespace controls
