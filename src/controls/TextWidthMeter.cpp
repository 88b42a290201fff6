#include "TextWidthMeter.h"

#include <QtMath>
#include <algorithm>

namespace controls {

namespace {

// Enough to hold every text whose estimate comes within kerning of the widest; texts
// beyond that many of nearly one width (numbers of one length) measure alike anyway.
constexpr size_t kCandidates = 32;

bool largerEstimate(const std::pair<qreal, QString> &a, const std::pair<qreal, QString> &b)
{
    return a.first > b.first;
}

} // namespace

TextWidthMeter::TextWidthMeter(const QFont &font)
    : metrics_(font), advances_(0x10000, -1.0f)
{
}

qreal TextWidthMeter::advance(char16_t c)
{
    float &a = advances_[c];
    if (a < 0)
        a = float(metrics_.horizontalAdvance(QChar(c)));
    return a;
}

qreal TextWidthMeter::estimate(const QString &text)
{
    qreal width = 0;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i].isHighSurrogate() && i + 1 < n) { // a pair: measured as one, not cached
            width += metrics_.horizontalAdvance(text.mid(i, 2));
            ++i;
        } else {
            width += advance(p[i].unicode());
        }
    }
    return width;
}

void TextWidthMeter::add(const QString &text)
{
    const qreal width = estimate(text);
    if (candidates_.size() == kCandidates) {
        if (width <= candidates_.front().first)
            return;
        std::pop_heap(candidates_.begin(), candidates_.end(), largerEstimate);
        candidates_.back() = {width, text};
    } else {
        candidates_.emplace_back(width, text);
    }
    std::push_heap(candidates_.begin(), candidates_.end(), largerEstimate);
}

int TextWidthMeter::widest() const
{
    qreal widest = 0;
    for (const auto &candidate : candidates_)
        widest = qMax(widest, metrics_.horizontalAdvance(candidate.second));
    return qCeil(widest);
}

void TextWidthMeter::clear()
{
    candidates_.clear();
}

bool TextWidthMeter::digitsAlike()
{
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (advance(d) != advance(u'0'))
            return false;
    return true;
}

} // namespace controls
