// Contacts as vCards: read from the versions phones, mail programs and address books
// write (2.1, 3.0, 4.0: folded lines, quoted-printable and base64, character sets,
// property groups, old and new types), written as 3.0 or 4.0. What a card holds that no
// contact field takes goes into the notes, one "label：value" line each, rather than
// being lost; photos, sounds and keys are left out.
#pragma once

#include "ReadingRules.h"
#include "Records.h"

#include <QByteArray>

#include <functional>
#include <vector>

class QIODevice;

namespace exchange {

enum class VCardVersion { V3, V4 };

// One card, lines ending in CRLF and folded at 75 bytes. The group path goes into
// CATEGORIES, its parts joined by "/" (a "/" inside a name written as "\/").
QByteArray writeVCard(const Contact &contact, VCardVersion version);

// Reads the cards of `device` one after the other, handing each to `take` with the line
// its BEGIN stands on; what cannot be read is added to `problems` with its line, and the
// reading goes on. Stops early when `cancelled` says so. Lines are read one by one: a
// file of any size is read in little memory, a line longer than kLongestLine is left out.
void readVCards(QIODevice &device, const std::function<void(Contact &&contact, qint64 line)> &take,
                std::vector<Problem> &problems, const std::function<bool()> &cancelled = {});

} // namespace exchange
