// A list reloaded and then best fitted, also when the reload fails: the grid is sized
// to what it shows then (the old rows, or none), and the reload's error goes on.
#pragma once

#include "DataGrid.h"

#include <exception>
#include <functional>

namespace controls {

inline void bestFitAfter(DataGrid &grid, const std::function<void()> &reload)
{
    std::exception_ptr failure;
    try {
        reload();
    } catch (...) {
        failure = std::current_exception();
    }
    grid.bestFit();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace controls
