/*
 * A line edit that searches on every change of its text and shows the results in a FoundList. It
 * creates that list as a window over its parent's top-level window and deletes it itself. A search
 * comes in two steps: find() returns hits at once, and longTextsFound appends the later long-text
 * hits, provided the text is unchanged. hits_ gathers both, and showList rebuilds the whole list
 * from it. The list never takes the focus, so arrows, Enter and Escape arrive here and are
 * forwarded to it. Errors go through runGuarded with the window as the parent of the box.
 */
#include "QuickSearchBox.h"

#include "FoundList.h"

#include "controls/EnterKeyRule.h"
#include "desktop/Guard.h"
#include "search/QuickSearch.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>

namespace quicksearch {

QuickSearchBox::QuickSearchBox(search::QuickSearch &search, platform::MessageBoxes &boxes, Opener opener,
                               QWidget *parent)
    : QLineEdit(parent), search_(search), boxes_(boxes), opener_(std::move(opener)), list_(new FoundList(parent->window()))
{
    setObjectName(QStringLiteral("QuickSearchBox"));
    setAccessibleName(QStringLiteral("快速查找"));
    setPlaceholderText(QStringLiteral("快速查找"));
    setToolTip(QStringLiteral("快速查找（Ctrl+F）：姓名、拼音、首字母、电话、公司、记录内容……"));
    setClearButtonEnabled(true);
    controls::EnterKeyRule::keepEnterIn(this);

    // Text set through the accessibility tree counts as typed: every change searches.
    connect(this, &QLineEdit::textChanged, this, &QuickSearchBox::searchText);
    connect(list_, &FoundList::hitChosen, this, &QuickSearchBox::openHit);
    connect(&search_, &search::QuickSearch::longTextsFound, this, &QuickSearchBox::longTextsFound);
    // A visible list may be showing the "preparing" notice, so the search runs again once the
    // index is read.
    connect(&search_, &search::QuickSearch::indexReadDone, this, [this] {
        if (list_->isVisible())
            searchText();
    });
    connect(&search_, &search::QuickSearch::failed, this, [this](const std::exception_ptr &error) {
        // Clearing the pending flag keeps a later showList from saying a search is still running.
        longTextsPending_ = false;
        list_->hide();
        platform::runGuarded(boxes_, window(), [&] { std::rethrow_exception(error); });
    });
    connect(qApp, &QApplication::focusChanged, this, &QuickSearchBox::rememberFocus);
}

QuickSearchBox::~QuickSearchBox()
{
    delete list_; // a window of its own, owned by the main window
}

void QuickSearchBox::takeFocus()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
    if (!text().trimmed().isEmpty())
        searchText();
}

void QuickSearchBox::searchText()
{
    const QString typed = text();
    if (typed.trimmed().isEmpty()) {
        // Blank text also cancels any long-text search still running for the old text.
        search_.cancelLongTexts();
        hits_.clear();
        list_->hide();
        return;
    }
    std::vector<search::SearchHit> hits;
    if (!platform::runGuarded(boxes_, window(), [&] { hits = search_.find(typed); })) {
        list_->hide();
        return;
    }
    hits_ = std::move(hits);
    // This is set before showList, so a search with no hits yet shows "searching" rather than "not
    // found".
    longTextsPending_ = true;
    showList();
}

void QuickSearchBox::longTextsFound(const QString &typed, const std::vector<search::SearchHit> &hits)
{
    // Long-text results for a text since changed are dropped, because appending them would mix
    // hits of two searches.
    if (typed != text())
        return; // of a text typed over since
    hits_.insert(hits_.end(), hits.begin(), hits.end());
    longTextsPending_ = false;
    showList();
}

void QuickSearchBox::showList()
{
    // The checks run in order: hits first, then index not ready, then still searching, and finally
    // nothing found.
    if (!hits_.empty())
        list_->showHits(hits_);
    else if (!search_.indexRead())
        list_->showNotice(QStringLiteral("正在准备查找，请稍候……"));
    else if (longTextsPending_)
        list_->showNotice(QStringLiteral("正在查找……"));
    else
        list_->showNotice(QStringLiteral("没有找到“%1”。").arg(text()));
    placeList();
    list_->show();
    list_->raise();
}

void QuickSearchBox::placeList()
{
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // For example, 25 rows at a row height of 20 are clamped to 18, giving 360 plus twice the
    // frame plus 2. At least one row's height is always given.
    const int rowHeight = std::max(list_->sizeHintForRow(0), fontMetrics().height() + 4);
    const int rows = std::clamp(list_->count(), 1, 18);
    QSize size(std::max(width(), 460), rows * rowHeight + 2 * list_->frameWidth() + 2);
    if (const QScreen *shown = screen())
        size.setHeight(std::min(size.height(), shown->availableGeometry().bottom() - below.y()));
    list_->setGeometry(QRect(below, size));
}

void QuickSearchBox::openCurrentHit()
{
    if (!list_->isVisible())
        return;
    if (const std::optional<search::SearchHit> hit = list_->currentHit())
        openHit(*hit);
}

void QuickSearchBox::openHit(const search::SearchHit &hit)
{
    list_->hide();
    bool opened = false;
    // The search runs again only when the opener returned false without throwing. If it threw, the
    // list stays hidden.
    if (platform::runGuarded(boxes_, window(), [&] { opened = opener_(hit); }) && !opened)
        searchText(); // it is gone: the list shows what is there now
}

void QuickSearchBox::dismiss()
{
    list_->hide();
    // focusBefore_ is a QPointer, so a widget destroyed since then is skipped.
    if (focusBefore_)
        focusBefore_->setFocus(Qt::OtherFocusReason);
}

void QuickSearchBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        if (list_->isVisible())
            list_->moveCurrent(1);
        else
            searchText();
        return;
    case Qt::Key_Up:
        list_->moveCurrent(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openCurrentHit();
        return;
    case Qt::Key_Escape:
        dismiss();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void QuickSearchBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A click on the list does not take the focus, but it may deactivate the window.
    if (!list_->geometry().contains(QCursor::pos()))
        list_->hide();
}

void QuickSearchBox::moveEvent(QMoveEvent *event)
{
    QLineEdit::moveEvent(event);
    // The list is a separate window, so it must be moved with the box.
    if (list_->isVisible())
        placeList();
}

void QuickSearchBox::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    if (list_->isVisible())
        placeList();
}

void QuickSearchBox::rememberFocus(QWidget *old, QWidget *now)
{
    // Only a focus that comes from another widget of the same window is recorded, so dismiss never
    // sends the focus to a different window.
    if (now == this && old && old != this && old->window() == window())
        focusBefore_ = old;
}

} // namespace quicksearch
