// The binding between one editor and one field of a dataset: it shows the field of the
// current row whenever the dataset opens, moves, changes that field, posts, cancels,
// closes or refreshes; it puts the dataset into editing when the user types and hands
// the editor's value over when the editor is left and right before a post. The editor
// works only on a row the user can see: without a current row, or while the dataset's
// row view (its grid) hides it, the link is inactive and the editor shows nothing and
// takes no input. Owned by its editor; it observes (never owns) the dataset, which
// must outlive it or be detached from it first.
#pragma once

#include "data/DatasetObserver.h"
#include "data/DbError.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace data {
class Dataset;
}

namespace controls {

// Thrown by a post when an editor holds a text that is no value for its field (a date
// that does not exist, an emptied name) or that the dataset refuses: the post stops,
// the row stays current and in editing, and the editor keeps the text for the user to
// mend. what() says why, as the user is told; caption() names the editor.
class EntryRefused : public data::DbError {
public:
    EntryRefused(const QString &reason, QString caption, std::function<void()> drop)
        : DbError(reason, data::ErrorKind::Refused), caption_(std::move(caption)), drop_(std::move(drop))
    {
    }
    QString caption() const { return caption_; }
    // Drops the refused text: the editor shows the field's value again, so that the
    // next post writes the row without it.
    void drop() const
    {
        if (drop_)
            drop_();
    }

private:
    QString caption_;
    std::function<void()> drop_;
};

class FieldLink final : public data::DatasetObserver {
public:
    using ErrorHandler = std::function<void(const QString &message)>;
    // What the editor holds: nothing when its text is no value, with `refusal` set to why.
    using PendingReader = std::function<std::optional<QVariant>(QString &refusal)>;

    FieldLink();
    ~FieldLink() override;
    FieldLink(const FieldLink &) = delete;
    FieldLink &operator=(const FieldLink &) = delete;

    // --- what the editor supplies ---
    // Shows value() in the editor (called with any pending change already dropped).
    void setShowHandler(std::function<void()> show) { show_ = std::move(show); }
    // What the editor holds now. May be asked while the dataset posts.
    void setPendingReader(PendingReader read) { readPending_ = std::move(read); }
    // Called when a post stopped at this editor's refused text: the editor takes the
    // focus back, so the user can mend it.
    void setRefusedAtPost(std::function<void()> refused) { refusedAtPost_ = std::move(refused); }
    // The editor's caption, which names it when a post stops at its text.
    void setCaption(const QString &caption) { caption_ = caption; }
    // Where errors go; the default writes them to the debug log.
    void setErrorHandler(ErrorHandler handler);
    void reportError(const QString &message) const;

    // --- the binding ---
    // Observes `dataset` (none: unbound) and shows its field `fieldName` at once.
    void attach(data::Dataset *dataset, const QString &fieldName);
    data::Dataset *dataset() const { return dataset_; }
    QString fieldName() const { return fieldName_; }

    // Bound to an open dataset that has the field, with a current row the user can
    // see: the editor can be used.
    bool isActive() const;
    bool isReadOnly() const;
    // The field's value in the current row: invalid when null or inactive.
    QVariant value() const;
    // The field's value as text, dates and times in the program's patterns; empty when
    // null or inactive.
    QString text() const;

    // --- the user's editing ---
    // The user changed the editor's contents: puts the dataset into editing and marks
    // the change pending. False when the dataset refused; the error is reported and
    // the editor shows the field's value again.
    bool userEdited();
    bool isModified() const { return modified_; }
    // Hands a pending change over to the field (the editor is being left). False when
    // the editor or the dataset refused it: the user is told why and the editor keeps
    // the text, still pending, to be mended. Never throws.
    bool commit();
    // Undoes the editor's change not yet posted: the text it holds and the value it
    // handed over to the row being edited; the editor shows the field as last posted.
    // Errors are reported. Never throws.
    void undo();

    void datasetEvent(const data::Dataset &dataset, const data::DatasetEvent &event) override;

private:
    void reportMissingField() const;
    int activeColumn() const; // the field's column while active, else -1
    void show();
    // What the editor holds, handed over to `column`; nothing when refused, `refusal`
    // then saying why.
    bool handTo(int column, QString &refusal);
    void handOver(); // right before a post; a refusal stops the post (EntryRefused)

    data::Dataset *dataset_ = nullptr;      // observed, not owned
    QString fieldName_;                     // the bound field's name
    QString caption_;                       // the editor's caption
    bool modified_ = false;                 // the editor holds a change not yet handed over
    bool shownActive_ = false;              // whether the editor was last shown active
    bool telling_ = false;                  // a refusal is being told (a modal box may be open)
    std::function<void()> show_;            // the editor's display
    PendingReader readPending_;             // the editor's contents
    std::function<void()> refusedAtPost_;   // the editor takes the focus back
    ErrorHandler errorHandler_;             // where errors and refused texts are reported
};

} // namespace controls
