// FieldLink: the editor side of a dataset's observer events.
#include "FieldLink.h"

#include "data/Dataset.h"

#include <QDebug>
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

bool FieldLink::isActive() const
{
    return columnOf(dataset_, fieldName_) >= 0;
}

bool FieldLink::isReadOnly() const
{
    return dataset_ && dataset_->isOpen() && dataset_->isReadOnly();
}

QVariant FieldLink::value() const
{
    const int column = columnOf(dataset_, fieldName_);
    return column < 0 ? QVariant() : dataset_->value(column);
}

QString FieldLink::text() const
{
    const int column = columnOf(dataset_, fieldName_);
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
    if (show_)
        show_();
}

bool FieldLink::userEdited()
{
    if (!isActive()) {
        show(); // nothing to edit: the editor shows that again
        return false;
    }
    // Starting to edit an empty list appends a row, and the new row's events would
    // otherwise wipe the very character that started it.
    startingEdit_ = true;
    try {
        dataset_->edit();
    } catch (const std::exception &e) {
        startingEdit_ = false;
        reportError(QString::fromUtf8(e.what()));
        show();
        return false;
    }
    startingEdit_ = false;
    modified_ = true;
    return true;
}

bool FieldLink::commit()
{
    if (!modified_)
        return true;
    // Cleared first: reporting may run a modal loop, and leaving the editor again
    // from there must not hand the same change over twice.
    modified_ = false;
    const int column = columnOf(dataset_, fieldName_);
    const std::optional<QVariant> pending = readPending_ ? readPending_() : std::nullopt;
    if (column < 0 || !pending) {
        show();
        return false;
    }
    try {
        dataset_->setValue(column, *pending);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        show();
        return false;
    }
    return true;
}

void FieldLink::handOver()
{
    if (!modified_)
        return;
    modified_ = false;
    const int column = columnOf(dataset_, fieldName_);
    if (column < 0)
        return;
    const std::optional<QVariant> pending = readPending_ ? readPending_() : std::nullopt;
    if (!pending) {
        // The editor refused its own text and said so; the row is posted with the
        // field's value, which the editor shows again unless its refresh is stopped.
        if (!dataset_->controlsDisabled())
            show();
        return;
    }
    try {
        dataset_->setValue(column, *pending);
    } catch (...) {
        modified_ = true; // the post fails; the typed value stays for another try
        throw;
    }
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
    if (!startingEdit_)
        show();
}

} // namespace controls
