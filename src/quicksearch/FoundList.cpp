/*
 * Fills a floating list with search hits grouped under bold headings and paints each hit row with
 * its matched part marked. showHits keeps hits_ parallel to the rows: each hit row stores its
 * index into hits_ under HitRole. Headings and notices carry no HitRole, and that is how the click
 * handler, currentHit and moveCurrent tell them apart from hits. The marked span is stored on each
 * row as character offsets into the row's displayed text, and MarkedTextDelegate reads those
 * offsets back when it paints.
 */
#include "FoundList.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace quicksearch {

namespace {

// The roles start above Qt::UserRole, so they never collide with Qt's own roles. A row with no
// HitRole is a heading or a notice.
enum Role { HitRole = Qt::UserRole + 1, MarkBeginRole, MarkEndRole };

// Paints a row's text with the marked part in bold on the highlight's light tint.
class MarkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row without the mark roles reads 0 for both, so headings and notices take the plain
        // path below.
        const int begin = index.data(MarkBeginRole).toInt();
        const int end = index.data(MarkEndRole).toInt();
        if (begin >= end) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the background, selection and focus with the text emptied, so only the
        // three pieces drawn below put text on screen.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        plain.text.clear();
        QWidget *view = const_cast<QWidget *>(option.widget);
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, view).adjusted(2, 0, -2, 0);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QFont bold = option.font;
        bold.setBold(true);
        painter->save();
        painter->setClipRect(area);
        // x moves right by each piece's width, so the pieces sit end to end. For example, with
        // begin 4 and end 7 the pieces are left(4), mid(4, 3) and the rest from 7.
        int x = area.left();
        const auto draw = [&](const QString &part, const QFont &font, bool marked) {
            const QFontMetrics metrics(font);
            const int width = metrics.horizontalAdvance(part);
            // The tint is skipped on a selected row, so the highlight colour and the
            // HighlightedText ink stay as the style drew them.
            if (marked && !selected)
                painter->fillRect(QRect(x, area.top() + 1, width, area.height() - 2), QColor(255, 230, 150));
            painter->setFont(font);
            painter->setPen(ink);
            painter->drawText(QRect(x, area.top(), width + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, part);
            x += width;
        };
        draw(text.left(begin), option.font, false);
        draw(text.mid(begin, end - begin), bold, true);
        draw(text.mid(end), option.font, false);
        // Restoring drops the clip, font and pen, so the next item paints unaffected.
        painter->restore();
    }
};

} // namespace

FoundList::FoundList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("QuickSearchResults"));
    setAccessibleName(QStringLiteral("快速查找结果"));
    // Over the window, beside the box that keeps the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new MarkedTextDelegate(this));
    // A click on a heading or notice has no HitRole and is ignored. For a hit row, the role is the
    // index into hits_.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QVariant at = item->data(HitRole);
        if (at.isValid())
            emit hitChosen(hits_.at(size_t(at.toInt())));
    });
}

QString FoundList::kindName(search::ItemKind kind)
{
    // The table is indexed by int(kind), so it must list eight names in the order of the
    // enumeration's values. Both group kinds share one name, so their mixed group gets a single
    // heading whichever hit comes first.
    static const QString names[] = {QStringLiteral("联系人"),   QStringLiteral("通话记录"), QStringLiteral("拜访记录"),
                                    QStringLiteral("文件资料"), QStringLiteral("工作安排"), QStringLiteral("备忘录"),
                                    QStringLiteral("组别"),     QStringLiteral("组别")};
    return names[int(kind)];
}

void FoundList::showHits(const std::vector<search::SearchHit> &hits)
{
    // The row the user moved to stays current when more hits join the list.
    const std::optional<search::SearchHit> was = currentHit();
    int keep = -1;
    clear();
    hits_.clear();
    // The key is kind plus id, so equal ids of different kinds both show. Only the first hit of an
    // item is listed.
    std::set<std::pair<int, qint64>> shown;
    // The kinds in the order their groups stand; both kinds of group under one heading.
    const std::vector<std::vector<search::ItemKind>> groups = {
        {search::ItemKind::Contact}, {search::ItemKind::Call}, {search::ItemKind::Visit},
        {search::ItemKind::File},    {search::ItemKind::Task}, {search::ItemKind::Memo},
        {search::ItemKind::ContactGroup, search::ItemKind::MemoGroup}};
    // Every group scans the whole input, so within a group the hits keep their given order.
    for (const std::vector<search::ItemKind> &kinds : groups) {
        bool headed = false;
        for (const search::SearchHit &hit : hits) {
            if (std::find(kinds.begin(), kinds.end(), hit.kind) == kinds.end() || !shown.emplace(int(hit.kind), hit.id).second)
                continue;
            // The heading is added only when a hit of the group is found, so empty groups get no
            // heading.
            if (!headed) {
                auto *heading = new QListWidgetItem(kindName(hit.kind), this);
                // Enabled but not selectable, so the current row never rests on a heading through
                // selection.
                heading->setFlags(Qt::ItemIsEnabled);
                QFont font = heading->font();
                font.setBold(true);
                heading->setFont(font);
                heading->setBackground(palette().color(QPalette::AlternateBase));
                headed = true;
            }
            // A group says whose tree it stands in.
            QString title = hit.title;
            if (hit.kind == search::ItemKind::ContactGroup)
                title = QStringLiteral("人脉资料");
            else if (hit.kind == search::ItemKind::MemoGroup)
                title = QStringLiteral("备忘录");
            const QString prefix = title.isEmpty() ? QString() : title + QStringLiteral("：");
            // Set in under its heading; read without the blanks.
            auto *row = new QListWidgetItem(QStringLiteral("  ") + prefix + hit.text, this);
            row->setData(Qt::AccessibleTextRole, prefix + hit.text);
            // The offset shifts the match from hit.text into the row's text. For example, a prefix
            // of 3 characters with match 1..4 gives marks 6..9, which is 2 blanks plus 3.
            const int offset = 2 + int(prefix.size());
            // hits_.size() before push_back is the index this hit is about to take.
            row->setData(HitRole, int(hits_.size()));
            row->setData(MarkBeginRole, offset + hit.match.begin);
            row->setData(MarkEndRole, offset + hit.match.end);
            // The row just added is the last one, so its index is count() - 1.
            if (was && was->kind == hit.kind && was->id == hit.id)
                keep = count() - 1;
            hits_.push_back(hit);
        }
    }
    // Without the earlier hit, moveCurrent(1) starts from the current row and lands on the first
    // hit after it, skipping a heading.
    if (keep >= 0)
        setCurrentRow(keep);
    else
        moveCurrent(1);
}

void FoundList::showNotice(const QString &notice)
{
    clear();
    // hits_ is emptied along with the rows, so no row index can point into stale hits.
    hits_.clear();
    auto *row = new QListWidgetItem(notice, this);
    row->setFlags(Qt::ItemIsEnabled);
}

std::optional<search::SearchHit> FoundList::currentHit() const
{
    const QListWidgetItem *row = currentItem();
    if (!row || !row->data(HitRole).isValid())
        return std::nullopt;
    return hits_.at(size_t(row->data(HitRole).toInt()));
}

void FoundList::moveCurrent(int step)
{
    // The walk never wraps. For example, in rows heading 0, hit 1, hit 2, heading 3, hit 4, step 1
    // from row 2 skips row 3 and lands on 4. From row 4 it finds nothing and the current row
    // stays.
    for (int row = currentRow() + step; row >= 0 && row < count(); row += step) {
        if (item(row)->data(HitRole).isValid()) {
            setCurrentRow(row);
            scrollToItem(item(row));
            return;
        }
    }
    // From no current row, upwards: the first hit.
    if (currentRow() < 0 && step < 0)
        moveCurrent(1);
}

} // namespace quicksearch
