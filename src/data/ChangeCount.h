// How much the program has written through its connection, for telling whether the
// database changed since a backup began.
#pragma once

#include <QtGlobal>

namespace data {

class Connection;

// Rows inserted, changed or deleted through `connection` since it was last opened (a
// write rolled back later counts too); 0 when it is closed.
qint64 changeCount(const Connection &connection);

} // namespace data
