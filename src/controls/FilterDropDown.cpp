/*
 * Builds a column's filter popup. Four fixed built-in items come first, then the column's value
 * texts, all held in a QStringListModel shown by a frameless QListView. setCurrent marks the row
 * that matches the column's filter now. popup sizes the window from the widest text and up to 16
 * rows, then keeps it on the screen. choose turns a clicked or activated row into one chosen()
 * signal. Rows below kFixedItems map to Choice by their index, so the fixed texts must stay in the
 * Choice enum's order; later rows index values_ after subtracting kFixedItems.
 */
#include "FilterDropDown.h"

#include "ResourceStrings.h"
#include "TextWidthMeter.h"

#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace controls {

namespace {

// Also the row of the first value; rows 0 to 3 equal the Choice values All, Custom, Blanks and
// NonBlanks.
constexpr int kFixedItems = 4; // (All), (Custom...), (Blanks), (NonBlanks)

// Items as high as the grid's rows: the font's own height leaves no room for the
// Chinese glyphs a fallback font draws.
class ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With a font height of 13 each item is at least 17 pixels high, even when the style asks
        // for less.
        return {size.width(), qMax(size.height(), option.fontMetrics.height() + 4)};
    }
};

} // namespace

FilterDropDown::FilterDropDown(std::vector<std::pair<QString, QVariant>> values, QWidget *parent)
    : QFrame(parent, Qt::Popup), list_(new QListView(this)), values_(std::move(values))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("filterDropDown"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QStringList texts{resourceString(Res::FilterAll), resourceString(Res::FilterCustom),
                      resourceString(Res::FilterBlanks), resourceString(Res::FilterNonBlanks)};
    texts.reserve(kFixedItems + qsizetype(values_.size()));
    for (const auto &value : values_)
        texts << value.first;
    list_->setModel(new QStringListModel(texts, list_));
    list_->setUniformItemSizes(true); // no per-item measuring, also for thousands of values
    list_->setItemDelegate(new ItemDelegate(list_));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex &index) { choose(index.row()); });
}

void FilterDropDown::setCurrent(Choice choice, const QVariant &value)
{
    // For a fixed choice the row is the Choice value itself: Blanks is row 2.
    int row = int(choice);
    if (choice == Choice::Value) {
        row = -1;
        // The first value equal to `value` wins; the value at index 3 is row 7.
        for (size_t i = 0; i < values_.size() && row < 0; ++i)
            if (values_[i].second == value)
                row = kFixedItems + int(i);
    }
    // With no matching value the row stays -1, and the list's current item is left as it was.
    if (row >= 0)
        list_->setCurrentIndex(list_->model()->index(row, 0));
}

void FilterDropDown::popup(const QPoint &globalTopLeft, int minimumWidth)
{
    const int rows = list_->model()->rowCount();
    const int rowHeight = list_->sizeHintForRow(0);
    const int visibleRows = qMin(rows, 16);
    // A scroll bar appears only when there are more than 16 rows, so only then is its width added.
    const int scrollBar = rows > visibleRows ? list_->verticalScrollBar()->sizeHint().width() : 0;
    // With uniform item sizes the view measures no text; wide enough for the widest item,
    // up to a sensible width.
    TextWidthMeter meter(list_->font());
    const QStringList texts = static_cast<QStringListModel *>(list_->model())->stringList();
    for (const QString &text : texts)
        meter.add(text);
    // With a widest text of 150, no scroll bar and minimumWidth 120, the width is 166. The upper
    // bound is 400, or minimumWidth when that is larger, so the bounds never cross.
    const int width = qBound(minimumWidth, meter.widest() + scrollBar + 16, qMax(minimumWidth, 400));
    QRect area(globalTopLeft, QSize(width, visibleRows * rowHeight + 4));
    if (const QScreen *screen = QGuiApplication::screenAt(globalTopLeft)) {
        const QRect available = screen->availableGeometry();
        // The window is moved, not shrunk: its size stays and only its bottom or right edge is
        // pulled back onto the available area.
        if (area.bottom() > available.bottom())
            area.moveBottom(available.bottom());
        if (area.right() > available.right())
            area.moveRight(available.right());
    }
    setGeometry(area);
    show();
    list_->setFocus();
    if (list_->currentIndex().isValid())
        list_->scrollTo(list_->currentIndex());
}

void FilterDropDown::choose(int row)
{
    // Both clicked and activated are connected, and one click can send both; chosen_ makes sure
    // the choice is reported only once. An invalid index gives row -1.
    if (chosen_ || row < 0)
        return;
    chosen_ = true;
    close(); // deleted later, after the choice has been handled
    // Row 5 reports values_[1].second with Choice::Value.
    if (row < kFixedItems)
        emit chosen(Choice(row), {});
    else
        emit chosen(Choice::Value, values_[size_t(row - kFixedItems)].second);
}

} // namespace controls
