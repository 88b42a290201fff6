/*
 * Moves contacts between the CUSHF table and flat lists of twenty text fields plus a group path.
 * ContactImport holds one transaction from its construction to commit. It checks each contact for
 * a duplicate by name and mobile or e-mail, merges or skips it, or inserts it into a group that
 * GroupsByPath resolves from its path and creates where missing. Export reads CUSHF in code order,
 * filters by a group set or a code set, and hands each row to a callback. Each group's path is
 * built once, from a single read of CUSGUP.
 */
#include "ContactTransfer.h"

#include "GroupPaths.h"

#include "data/Connection.h"
#include "data/Statement.h"

#include <QSet>

#include <algorithm>

#include <sqlite3.h>

namespace store {

// Insert, merge and export all address fields by their index in this list, so its order is the
// field order of every imported and exported row.
const QStringList kTransferredContactColumns = {
    QStringLiteral("CUSHF_NAM"),     QStringLiteral("CUSHF_SEX"),      QStringLiteral("CUSHF_ENG_NAM"),
    QStringLiteral("CUSHF_BIR"),     QStringLiteral("CUSHF_INC"),      QStringLiteral("CUSHF_DEP"),
    QStringLiteral("CUSHF_BUSINESS"), QStringLiteral("CUSHF_E_MAIL"),  QStringLiteral("CUSHF_WEB"),
    QStringLiteral("CUSHF_MOB"),     QStringLiteral("CUSHF_INC_TEL"),  QStringLiteral("CUSHF_INC_FAX"),
    QStringLiteral("CUSHF_INC_HOME"), QStringLiteral("CUSHF_QQ"),      QStringLiteral("CUSHF_MSN"),
    QStringLiteral("CUSHF_PES_ID"),  QStringLiteral("CUSHF_ADD"),      QStringLiteral("CUSHF_HOM_ADD"),
    QStringLiteral("CUSHF_LIKE"),    QStringLiteral("CUSHF_MEMO")};

namespace {

// Indices into kTransferredContactColumns: 0 is CUSHF_NAM, 7 is CUSHF_E_MAIL and 9 is CUSHF_MOB.
constexpr int kName = 0;
constexpr int kEmail = 7;
constexpr int kMobile = 9;

// A text as stored: an empty field stays NULL, as the editors leave it.
QVariant storedText(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

ContactImport::ContactImport(data::Connection &connection, qint64 intoGroup, DuplicateContacts duplicates)
    : connection_(connection), transaction_(connection), groups_(connection, QStringLiteral("CUSGUP"), intoGroup),
      duplicates_(duplicates)
{
}

ContactImport::~ContactImport() = default;

std::optional<qint64> duplicateContactOf(data::Connection &connection, const QString &name, const QString &mobile,
                                         const QString &email)
{
    // Without a name, or with both mobile and e-mail empty, no query is run and no duplicate is
    // reported.
    if (name.isEmpty() || (mobile.isEmpty() && email.isEmpty()))
        return std::nullopt;
    // The ?2 <> '' and ?3 <> '' guards stop an empty mobile or e-mail from matching stored empty
    // values; with several matches the lowest code is returned.
    data::Statement find(connection.handle(),
                         QStringLiteral("SELECT CUSHF_CDE FROM CUSHF WHERE CUSHF_NAM = ?1 AND ((?2 <> '' AND CUSHF_MOB = ?2) "
                                        "OR (?3 <> '' AND CUSHF_E_MAIL = ?3)) ORDER BY CUSHF_CDE LIMIT 1"));
    find.bind(1, name);
    find.bind(2, mobile);
    find.bind(3, email);
    if (!find.step())
        return std::nullopt;
    return sqlite3_column_int64(find.handle(), 0);
}

void ContactImport::add(const QStringList &fields, const QStringList &path)
{
    // In Add mode no duplicate lookup runs, so every contact is inserted.
    if (duplicates_ != DuplicateContacts::Add) {
        // The fields are indexed with [] here and in the merge loop, so a contact that reaches a
        // merge must bring all twenty fields.
        if (const std::optional<qint64> existing =
                duplicateContactOf(connection_, fields[kName], fields[kMobile], fields[kEmail])) {
            if (duplicates_ == DuplicateContacts::Skip) {
                ++counts_.skipped;
                return;
            }
            // Merged: each field empty in the file takes the imported value.
            for (int column = 0; column < kTransferredContactColumns.size(); ++column) {
                if (fields[column].isEmpty())
                    continue;
                // One UPDATE runs per non-empty imported field, and its WHERE guard leaves a
                // stored value alone. For example, a stored mobile stays as it is, while an empty
                // stored e-mail takes the imported one.
                data::Statement fill(connection_.handle(),
                                     QStringLiteral("UPDATE CUSHF SET %1 = ? WHERE CUSHF_CDE = ? AND (%1 IS NULL OR %1 = '')")
                                         .arg(kTransferredContactColumns[column]));
                fill.bind(1, fields[column]);
                fill.bind(2, *existing);
                fill.step();
            }
            ++counts_.merged;
            return;
        }
    }
    // The group is resolved only for a contact that is inserted, so skipped and merged contacts
    // create no groups.
    const qint64 group = groups_.groupOf(path);
    if (!insert_) {
        // Prepared once for the whole import: it inserts thousands of rows.
        QStringList marks(kTransferredContactColumns.size(), QStringLiteral("?"));
        // With twenty columns this builds INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, …) VALUES
        // with twenty-one question marks.
        insert_ = std::make_unique<data::Statement>(
            connection_.handle(), QStringLiteral("INSERT INTO CUSHF (CUSHF_GUP_ID, %1) VALUES (?, %2)")
                                      .arg(kTransferredContactColumns.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", "))));
    }
    // Reset first so that the statement prepared once can be stepped again with new bindings.
    insert_->reset();
    insert_->bind(1, group);
    for (int column = 0; column < kTransferredContactColumns.size(); ++column)
        insert_->bind(column + 2, storedText(fields.value(column)));
    insert_->step();
    ++counts_.added;
}

void ContactImport::commit()
{
    transaction_.commit();
}

std::optional<qint64> contactGroupAt(data::Connection &connection, const QStringList &path)
{
    // Id 1 is the root, where every walk starts.
    qint64 at = 1;
    for (const QString &name : path) {
        // Each name is looked up among the children of the group reached so far; among siblings
        // with the same name the lowest id wins.
        data::Statement find(connection.handle(), QStringLiteral("SELECT CUSGUP_ID FROM CUSGUP WHERE CUSGUP_PAR_ID = ? "
                                                                 "AND CUSGUP_NAM = ? ORDER BY CUSGUP_ID LIMIT 1"));
        find.bind(1, at);
        find.bind(2, name);
        if (!find.step())
            return std::nullopt;
        at = sqlite3_column_int64(find.handle(), 0);
    }
    return at;
}

std::vector<std::pair<qint64, QStringList>> contactGroupPaths(data::Connection &connection)
{
    const GroupTable groups = readGroupTable(connection, QStringLiteral("CUSGUP"));
    std::vector<std::pair<qint64, QStringList>> paths{{1, {}}};
    // Depth first from the root, children by id.
    QList<qint64> ids = groups.keys();
    std::sort(ids.begin(), ids.end());
    QHash<qint64, QList<qint64>> byParent;
    for (const qint64 id : ids)
        byParent[groups.value(id).first].append(id);
    // pending works as a stack: children are pushed in reverse id order so takeLast pops the
    // lowest id first, which gives a depth-first pre-order. Only groups reached from the root's
    // children are listed.
    QList<qint64> pending = byParent.value(1);
    std::reverse(pending.begin(), pending.end());
    QSet<qint64> visited;
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeLast();
        if (visited.contains(id))
            continue;
        // visited lets each id be emitted at most once.
        visited.insert(id);
        paths.emplace_back(id, groupPath(groups, id));
        QList<qint64> below = byParent.value(id);
        std::reverse(below.begin(), below.end());
        pending.append(below);
    }
    return paths;
}

void forEachContact(data::Connection &connection, const ContactSelection &selection,
                    const std::function<void(const QStringList &fields, const QStringList &path)> &take)
{
    const GroupTable groups = readGroupTable(connection, QStringLiteral("CUSGUP"));
    QHash<qint64, QStringList> paths;
    QSet<qint64> wanted;
    // wanted grows until a pass adds nothing. For example, group 5 with child 7 and grandchild 9
    // ends with {5, 7, 9} after at most three passes. With withSubgroups false the loop does not
    // run.
    if (selection.group) {
        wanted.insert(*selection.group);
        for (bool grew = selection.withSubgroups; grew;) {
            grew = false;
            for (auto it = groups.cbegin(); it != groups.cend(); ++it)
                if (wanted.contains(it.value().first) && !wanted.contains(it.key())) {
                    wanted.insert(it.key());
                    grew = true;
                }
        }
    }
    QSet<qint64> codes;
    if (selection.codes)
        codes = QSet<qint64>(selection.codes->begin(), selection.codes->end());
    // All rows are read here and filtered in code; columns 0 and 1 are the code and the group, and
    // the twenty fields follow.
    data::Statement rows(connection.handle(), QStringLiteral("SELECT CUSHF_CDE, CUSHF_GUP_ID, %1 FROM CUSHF ORDER BY CUSHF_CDE")
                                                  .arg(kTransferredContactColumns.join(QStringLiteral(", "))));
    QStringList fields;
    while (rows.step()) {
        const qint64 code = sqlite3_column_int64(rows.handle(), 0);
        const qint64 at = sqlite3_column_int64(rows.handle(), 1);
        if ((selection.group && !wanted.contains(at)) || (selection.codes && !codes.contains(code)))
            continue;
        fields.clear();
        // Starting at column 2 makes fields[0] CUSHF_NAM, the same order add expects.
        for (int column = 2; column < rows.columnCount(); ++column)
            fields << rows.text(column);
        // Paths are cached per group, so contacts sharing a group reuse one walk.
        if (!paths.contains(at))
            paths.insert(at, groupPath(groups, at));
        take(fields, paths.value(at));
    }
}

} // namespace store
