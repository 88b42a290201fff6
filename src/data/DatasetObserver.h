// How bound controls learn what happened to a dataset; the dataset knows no widget.
#pragma once

namespace data {

class Dataset;

struct DatasetEvent {
    enum Kind {
        Opened,             // a new result is in place (also after a reload)
        Closed,
        RowMoved,           // the current row changed; row = the new current row
        FieldChanged,       // a value of the current row changed; row, column
        StateChanged,       // browsing / editing / inserting changed
        RowAboutToBeInserted, RowInserted, // row = where the new row goes / went
        RowAboutToBeRemoved, RowRemoved,   // row = where it was
        RowChanged,         // a whole row's values changed (posted, re-read); row
        Refresh,            // controls were enabled again: read everything anew
        ShownRowsChanged,   // the row view changed which rows it shows: the current row may
                            // have become shown or hidden (currentRowShown())
        UpdateRecord,       // about to post: editors write what they hold into the fields now
                            // (sent also while controls are disabled, so no typed text is lost)
        Destroyed,          // the dataset is going away: drop every reference to it now
                            // (sent also while controls are disabled)
    };
    Kind kind;
    int row = -1;
    int column = -1;
};

class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    virtual void datasetEvent(const Dataset &dataset, const DatasetEvent &event) = 0;
};

} // namespace data
