// Editors that show a dataset's current row only while it is a row the user can see:
// each editor with the field it shows, bound to the dataset or to nothing as a whole.
// Unbound, an editor shows nothing and takes no input. Used by the record tab's and the
// logs' owners; the editors belong to their pages and may be destroyed first.
#pragma once

#include <QPointer>
#include <QString>

#include <vector>

namespace controls {
class BoundEditor;
}
namespace data {
class Dataset;
}

namespace contacts {

class EditorBindings {
public:
    void add(controls::BoundEditor *editor, const QString &field);
    // Binds every editor to its field of `dataset`, or unbinds them all (nullptr).
    // An editor already bound as asked is left alone, so it keeps what it shows.
    void bindTo(data::Dataset *dataset) const;
    // The editors still alive, in the order they were added.
    std::vector<controls::BoundEditor *> editors() const;

private:
    struct Binding {
        QPointer<controls::BoundEditor> editor;
        QString field;
    };
    std::vector<Binding> bindings_;
};

} // namespace contacts
