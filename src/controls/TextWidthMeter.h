// Finds the width of the widest of many texts without measuring each one in full:
// a text's width is first estimated as the sum of its characters' advances (cached per
// character for the meter's life); only the few texts with the largest estimates are
// kept and measured exactly. Best fit and the filter drop-down size themselves with it
// over 100,000 rows.
#pragma once

#include <QFontMetricsF>
#include <QString>
#include <vector>

namespace controls {

class TextWidthMeter {
public:
    explicit TextWidthMeter(const QFont &font);

    void add(const QString &text);
    int widest() const; // exact width in pixels of the widest text added, 0 for none
    void clear();       // forgets the texts added (not the characters' advances)
    // Whether the ten digits are equally wide, so that dates and times of one pattern are too.
    bool digitsAlike();

private:
    qreal advance(char16_t c);
    qreal estimate(const QString &text);

    QFontMetricsF metrics_;
    std::vector<float> advances_; // by UTF-16 code unit; negative: not measured yet
    // The texts with the largest estimates so far, a min-heap on the estimate.
    std::vector<std::pair<qreal, QString>> candidates_;
};

} // namespace controls
