// A view that shows some of a dataset's rows to the user (a grid with a filter of its
// own). The dataset asks it whether its current row is one the user can see, so that
// bound editors follow a row only while it is shown; the dataset knows no widget.
#pragma once

namespace data {

class RowView {
public:
    virtual ~RowView() = default;
    // Whether the view shows the dataset row `row`, asked of the rows as they are now.
    virtual bool showsRow(int row) const = 0;
};

} // namespace data
