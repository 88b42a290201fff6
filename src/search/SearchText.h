// Text as the quick search compares it: each character folded on its own, so that a
// match can be marked in the text as stored. Case, full and half width, and traditional
// and simplified characters fold alike (ＡＢＣ and abc, 張 and 张).
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

namespace search {

struct SearchText {
    std::u32string folded;
    // For each folded character, where the character it came from begins in the
    // stored text, in UTF-16 units; one entry more, the stored text's length.
    std::vector<int> source;
};

SearchText foldForSearch(QStringView text);

// `text` folded as foldForSearch() folds it but for the case of ASCII letters, in UTF-16:
// how the quick search's index keeps a short field, lowering letters as it reads them.
void keepForSearch(QStringView text, std::u16string &kept);

// The digits of a phone number, without blanks, dashes, brackets and a leading +86 or
// 0086: "+86 138-0000-0001" gives "13800000001".
QString phoneDigits(QStringView text);

} // namespace search
