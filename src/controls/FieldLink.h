// The binding between one editor and one field of a dataset: it shows the field of the
// current row whenever the dataset opens, moves, changes that field, posts, cancels,
// closes or refreshes; it puts the dataset into editing when the user types and hands
// the editor's value over when the editor is left and right before a post. Owned by
// its editor; it observes (never owns) the dataset, which must outlive it or be
// detached from it first.
#pragma once

#include "data/DatasetObserver.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace data {
class Dataset;
}

namespace controls {

class FieldLink final : public data::DatasetObserver {
public:
    using ErrorHandler = std::function<void(const QString &message)>;

    FieldLink();
    ~FieldLink() override;
    FieldLink(const FieldLink &) = delete;
    FieldLink &operator=(const FieldLink &) = delete;

    // --- what the editor supplies ---
    // Shows value() in the editor (called with any pending change already dropped).
    void setShowHandler(std::function<void()> show) { show_ = std::move(show); }
    // What the editor holds now; nothing when the editor refused its own text, having
    // reported why. May be asked while the dataset posts.
    void setPendingReader(std::function<std::optional<QVariant>()> read) { readPending_ = std::move(read); }
    // Where errors go; the default writes them to the debug log.
    void setErrorHandler(ErrorHandler handler);
    void reportError(const QString &message) const;

    // --- the binding ---
    // Observes `dataset` (none: unbound) and shows its field `fieldName` at once.
    void attach(data::Dataset *dataset, const QString &fieldName);
    void detach() { attach(nullptr, {}); }
    data::Dataset *dataset() const { return dataset_; }
    QString fieldName() const { return fieldName_; }

    // Bound to an open dataset that has the field: the editor can be used (also on an
    // empty list, where typing starts a new row).
    bool isActive() const;
    bool isReadOnly() const;
    // The field's value in the current row: invalid when null, without a row or inactive.
    QVariant value() const;
    // The field's value as text, dates and times in the program's patterns; empty when null.
    QString text() const;

    // --- the user's editing ---
    // The user changed the editor's contents: puts the dataset into editing and marks
    // the change pending. False when the dataset refused; the error is reported and
    // the editor shows the field's value again.
    bool userEdited();
    bool isModified() const { return modified_; }
    // Hands a pending change over to the field (the editor is being left). False when
    // the editor or the dataset refused it; the error is reported and the editor shows
    // the field's value again. Never throws.
    bool commit();

    void datasetEvent(const data::Dataset &dataset, const data::DatasetEvent &event) override;

private:
    void reportMissingField() const;
    void show();
    void handOver(); // right before a post; a refusal of the dataset propagates to the poster

    data::Dataset *dataset_ = nullptr;                       // observed, not owned
    QString fieldName_;                                      // the bound field's name
    bool modified_ = false;                                  // the editor holds a change not yet handed over
    bool startingEdit_ = false;                              // inside userEdited(): the row's events must not overwrite the typing
    std::function<void()> show_;                             // the editor's display
    std::function<std::optional<QVariant>()> readPending_;   // the editor's contents
    ErrorHandler errorHandler_;                              // where errors are reported
};

} // namespace controls
