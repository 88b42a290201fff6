// Where an item lives, for bringing it up by itself (the quick search's jump): the
// group of a contact or memo, the contact of a call, visit or file. Each is none when
// the row is gone; each throws data::DbError when the database refuses.
#pragma once

#include "ContactLogStore.h"

#include <optional>

namespace data {
class Connection;
}

namespace store {

std::optional<qint64> groupOfContact(data::Connection &connection, qint64 contactCode);
std::optional<qint64> contactOfLogRow(data::Connection &connection, ContactLog log, qint64 rowId);
std::optional<qint64> groupOfMemo(data::Connection &connection, qint64 memoId);

} // namespace store
