// FieldLink: the editor side of a dataset's observer events.
#include "FieldLink.h"

#include "data/Dataset.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <exception>

namespace controls {

FieldLink::FieldLink()
    : errorHandler_([](const QString &message) { qWarning().noquote() << message; })
{
}

FieldLink::~FieldLink()
{
    // Only leaves the dataset: the editor that owned the hooks is already gone.
    if (dataset_)
        dataset_->removeObserver(this);
}

void FieldLink::setErrorHandler(ErrorHandler handler)
{
    errorHandler_ = std::move(handler);
}

void FieldLink::reportError(const QString &message) const
{
    if (errorHandler_)
        errorHandler_(message);
}

// The field's column, looked up by name each time: the dataset may have been reopened
// on another text while its controls were disabled.
static int columnOf(const data::Dataset *dataset, const QString &fieldName)
{
    return dataset && dataset->isOpen() ? dataset->fieldIndex(fieldName) : -1;
}

int FieldLink::activeColumn() const
{
    const int column = columnOf(dataset_, fieldName_);
    return column >= 0 && dataset_->currentRowShown() ? column : -1;
}

bool FieldLink::isActive() const
{
    return activeColumn() >= 0;
}

bool FieldLink::isReadOnly() const
{
    return dataset_ && dataset_->isOpen() && dataset_->isReadOnly();
}

QVariant FieldLink::value() const
{
    const int column = activeColumn();
    return column < 0 ? QVariant() : dataset_->value(column);
}

QString FieldLink::text() const
{
    const int column = activeColumn();
    return column < 0 ? QString() : dataset_->asString(column);
}

void FieldLink::attach(data::Dataset *dataset, const QString &fieldName)
{
    commit(); // what was typed for the old binding goes to the old field
    if (dataset_)
        dataset_->removeObserver(this);
    dataset_ = dataset;
    fieldName_ = dataset ? fieldName : QString();
    if (dataset_)
        dataset_->addObserver(this);
    reportMissingField();
    show();
}

void FieldLink::reportMissingField() const
{
    if (!dataset_ || !dataset_->isOpen())
        return;
    try {
        dataset_->requireField(fieldName_);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    }
}

void FieldLink::show()
{
    modified_ = false;
    shownActive_ = isActive();
    if (show_)
        show_();
}

bool FieldLink::userEdited()
{
    if (!isActive()) {
        show(); // nothing to edit: the editor shows that again
        return false;
    }
    try {
        dataset_->edit();
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        show();
        return false;
    }
    modified_ = true;
    return true;
}

bool FieldLink::handTo(int column, QString &refusal)
{
    const std::optional<QVariant> pending = readPending_ ? readPending_(refusal) : std::nullopt;
    if (!pending)
        return false;
    // Cleared first: the field's own change event shows the value handed over.
    modified_ = false;
    try {
        dataset_->setValue(column, *pending);
        return true;
    } catch (const std::exception &e) {
        modified_ = true;
        refusal = QString::fromUtf8(e.what());
        return false;
    }
}

bool FieldLink::commit()
{
    if (!modified_)
        return true;
    // Telling the refusal may run a modal loop; leaving the editor again from there
    // tells nothing a second time.
    if (telling_)
        return false;
    const int column = columnOf(dataset_, fieldName_);
    if (column < 0) {
        show();
        return false;
    }
    QString refusal;
    if (handTo(column, refusal))
        return true;
    const QScopedValueRollback<bool> telling(telling_, true);
    reportError(refusal);
    return false;
}

void FieldLink::handOver()
{
    if (!modified_)
        return;
    const int column = columnOf(dataset_, fieldName_);
    if (column < 0)
        return;
    QString refusal;
    if (handTo(column, refusal))
        return;
    if (refusedAtPost_)
        refusedAtPost_();
    throw EntryRefused(refusal, caption_, [this] { show(); });
}

void FieldLink::undo()
{
    const int column = activeColumn();
    if (column >= 0) {
        try {
            dataset_->revertValue(column);
        } catch (const std::exception &e) {
            reportError(QString::fromUtf8(e.what()));
        }
    }
    show();
}

void FieldLink::datasetEvent(const data::Dataset &dataset, const data::DatasetEvent &event)
{
    if (&dataset != dataset_)
        return;
    using Kind = data::DatasetEvent::Kind;
    switch (event.kind) {
    case Kind::UpdateRecord:
        handOver();
        return;
    case Kind::Destroyed: // the dataset goes first: forget it without touching it again
        dataset_ = nullptr;
        fieldName_.clear();
        modified_ = false;
        show();
        return;
    case Kind::Opened:
    case Kind::Refresh:
        reportMissingField();
        break;
    case Kind::Closed:
    case Kind::RowMoved:
        break;
    case Kind::ShownRowsChanged:
        if (isActive() == shownActive_)
            return; // what is being typed stays
        break;
    case Kind::FieldChanged:
        if (event.column >= 0 && event.column != columnOf(dataset_, fieldName_))
            return;
        break;
    case Kind::RowChanged:
        if (event.row != dataset_->currentRow())
            return;
        break;
    default: // state changes keep what is being typed; row inserts and removals come with a move
        return;
    }
    show();
}

} // namespace controls
