// GridCellDelegate: the cell editors by column kind, and what they hand to the model.
#include "GridCellDelegate.h"

#include "DateTimeLine.h"
#include "LineBreaks.h"
#include "MemoTextEdit.h"
#include "TextLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace controls {

namespace {

// The editor property holding the value the editor was opened with.
constexpr char kShownValue[] = "gridShownValue";

// What the editor holds; a date or time line's text when it is no date or time.
QVariant editorValue(const QWidget *editor)
{
    if (const auto *memo = qobject_cast<const MemoTextEdit *>(editor))
        return withStoredLineBreaks(memo->memoText(), editor->property(kShownValue).toString());
    if (const auto *moment = qobject_cast<const DateTimeLine *>(editor))
        return moment->typedValue().value_or(QVariant(moment->text()));
    if (const auto *line = qobject_cast<const TextLine *>(editor))
        return line->wholeText();
    return {};
}

DateTimeLine::Kind lineKind(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Time: return DateTimeLine::Kind::Time;
    case ColumnKind::DateTime: return DateTimeLine::Kind::DateTime;
    default: return DateTimeLine::Kind::Date;
    }
}

} // namespace

GridCellDelegate::GridCellDelegate(std::function<ColumnKind(int column)> kindOf, std::function<QDate()> today,
                                   std::function<void(const QModelIndex &index)> typed, QObject *parent)
    : QStyledItemDelegate(parent), kindOf_(std::move(kindOf)), today_(std::move(today)), typed_(std::move(typed))
{
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (kindOf_(index.column()) != ColumnKind::Check) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const bool checked = cell.checkState == Qt::Checked;
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QStyleOptionViewItem box = cell;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &cell, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &cell, widget);
    box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
    box.state = (cell.state & ~QStyle::State_HasFocus) | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    const QString caption = index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    QWidget *editor = nullptr;
    switch (kindOf_(index.column())) {
    case ColumnKind::Memo: {
        auto *memo = new MemoTextEdit(parent);
        memo->setTabChangesFocus(true); // Tab leaves the cell; Enter makes a new line
        editor = memo;
        break;
    }
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::DateTime: {
        // The record editors' line: any text typed, checked when the cell is left.
        auto *moment = new DateTimeLine(lineKind(kindOf_(index.column())), parent);
        moment->setFrame(false);
        moment->setClock([this] { return QDateTime(today_(), QTime(0, 0)); });
        // A choice in the calendar reaches the row at once, as in the record editors.
        connect(moment, &DateTimeLine::chosen, this, [self = signalling(), moment] { emit self->commitData(moment); });
        editor = moment;
        break;
    }
    case ColumnKind::Text: {
        auto *line = new TextLine(parent); // also for numbers: the field reads the text
        line->setFrame(false);
        editor = line;
        break;
    }
    case ColumnKind::Check:
        return nullptr; // toggled in place
    }
    if (!editor)
        return nullptr;
    editor->setAccessibleName(caption);
    const QPersistentModelIndex cell(index);
    const auto changed = [this, editor, cell] {
        if (cell.isValid() && editorValue(editor) != editor->property(kShownValue))
            typed_(cell);
    };
    if (auto *memo = qobject_cast<MemoTextEdit *>(editor))
        connect(memo, &QPlainTextEdit::textChanged, editor, changed);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        connect(line, &QLineEdit::textChanged, editor, changed);
    return editor;
}

void GridCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    // The value shown is recorded first, so that showing it does not count as typing.
    if (auto *moment = qobject_cast<DateTimeLine *>(editor)) {
        {
            const QSignalBlocker quiet(moment);
            moment->showValue(value);
        }
        editor->setProperty(kShownValue, editorValue(moment));
        return;
    }
    const QString shown = value.toString();
    editor->setProperty(kShownValue, shown);
    if (auto *memo = qobject_cast<MemoTextEdit *>(editor))
        memo->setMemoText(shown);
    else if (auto *line = qobject_cast<TextLine *>(editor))
        line->setWholeText(shown);
}

void GridCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (const auto *moment = qobject_cast<const DateTimeLine *>(editor)) {
        // A text that is no date or time is refused, and the cell keeps its value.
        if (!moment->typedValue([self = signalling()](const QString &message) { emit self->refused(message); }))
            return;
    }
    const QVariant value = editorValue(editor);
    if (value == editor->property(kShownValue))
        return; // nothing typed: the row stays as it was
    if (model->setData(index, value, Qt::EditRole))
        editor->setProperty(kShownValue, value);
}

void GridCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QRect rect = option.rect;
    const QWidget *area = editor->parentWidget();
    switch (kindOf_(index.column())) {
    case ColumnKind::Memo:
        // Several lines to type in, dropping below the row (or above it near the bottom).
        rect.setWidth(qMax(rect.width(), 16 * editor->fontMetrics().averageCharWidth()));
        rect.setHeight(qMax(rect.height(), 5 * editor->fontMetrics().lineSpacing() + 8));
        if (area && rect.bottom() > area->height())
            rect.moveBottom(qMax(option.rect.bottom(), area->height() - 1));
        break;
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::DateTime:
        // The whole value in view while it is edited, also in a column narrower than it.
        if (const auto *moment = qobject_cast<const DateTimeLine *>(editor))
            rect.setWidth(qMax(rect.width(), moment->wholeValueWidth()));
        break;
    case ColumnKind::Text:
    case ColumnKind::Check:
        break;
    }
    if (area && rect.right() > area->width())
        rect.moveRight(qMax(rect.width() - 1, area->width() - 1));
    editor->setGeometry(rect);
}

bool GridCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (kindOf_(index.column()) != ColumnKind::Check)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        return false;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace controls
