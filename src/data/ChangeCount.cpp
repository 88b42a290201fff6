/*
 * Reads sqlite3_total_changes on the handle, checking isOpen first because handle() throws when
 * closed.
 */
#include "ChangeCount.h"

#include "Connection.h"

#include <sqlcipher/sqlite3.h>

namespace data {

qint64 changeCount(const Connection &connection)
{
    return connection.isOpen() ? sqlite3_total_changes(connection.handle()) : 0;
}

} // namespace data
