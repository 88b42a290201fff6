// The data grid over all 100,000 contacts with the table's 22 columns: reading and
// painting a screenful of cells at the top and at the bottom (the same cost: each cell
// is read straight from the dataset's rows), sorting by the name column and best fit;
// each against the raw engine doing the nearest thing on the same rows.
#include "BenchDatabase.h"
#include "RawEngine.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "controls/DataGrid.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using controls::ColumnKind;
using controls::DataGrid;
using controls::SortState;

// The contact list with every column of its table, shown at a usual window size.
struct ContactGrid {
    data::Dataset list;
    DataGrid grid;
    int nameColumn = -1;

    explicit ContactGrid(bench::BenchDatabase &db)
        : list(db.connection(), data::WriteMode::Batch, QStringLiteral("Cushf_Quy"))
    {
        list.addSql(QStringLiteral("SELECT * FROM CUSHF"));
        list.open();
        for (int f = 0; f < list.fieldCount(); ++f) {
            const data::Field &field = list.field(f);
            ColumnKind kind = ColumnKind::Text;
            if (field.kind == data::FieldKind::Date)
                kind = ColumnKind::Date;
            else if (field.kind == data::FieldKind::Memo)
                kind = ColumnKind::Memo;
            const int c = grid.addColumn({.caption = field.name, .fieldName = field.name, .kind = kind});
            if (field.name == QLatin1String("CUSHF_NAM"))
                nameColumn = c;
        }
        grid.setDataset(&list);
        grid.resize(1280, 720);
        grid.show();
        QCoreApplication::processEvents();
    }

    // Scrolls to the first or the last screenful of rows.
    void scrollTo(bool bottom)
    {
        QScrollBar *bar = grid.view()->verticalScrollBar();
        bar->setValue(bottom ? bar->maximum() : 0);
        QCoreApplication::processEvents();
    }
};

ContactGrid &contactGrid()
{
    bench::ensureApplication();
    static ContactGrid *grid = new ContactGrid(bench::largeDatabase()); // lives until the process ends
    return *grid;
}

// The rows the viewport shows now.
std::pair<int, int> visibleRows(const QTableView &view)
{
    const int first = view.rowAt(0);
    int last = view.rowAt(view.viewport()->height() - 1);
    if (last < 0)
        last = view.model()->rowCount() - 1;
    return {first, last};
}

// Every visible cell's text and check state, as painting asks for them.
void BM_Grid_ReadVisibleCells(benchmark::State &state)
{
    ContactGrid &g = contactGrid();
    g.scrollTo(state.range(0) != 0);
    const QTableView &view = *g.grid.view();
    const QAbstractItemModel &model = *view.model();
    const auto [first, last] = visibleRows(view);
    int64_t characters = 0;
    for (auto _ : state) {
        for (int r = first; r <= last; ++r)
            for (int c = 0; c < model.columnCount(); ++c) {
                const QModelIndex index = model.index(r, c);
                characters += model.data(index, Qt::DisplayRole).toString().size();
                benchmark::DoNotOptimize(model.data(index, Qt::CheckStateRole));
            }
    }
    benchmark::DoNotOptimize(characters);
    state.counters["rows"] = last - first + 1;
    state.counters["first_row"] = first;
    state.SetItemsProcessed(state.iterations() * (last - first + 1) * model.columnCount());
}

// The viewport painted whole into an image: what a scroll to there costs on screen.
void BM_Grid_PaintVisibleCells(benchmark::State &state)
{
    ContactGrid &g = contactGrid();
    g.scrollTo(state.range(0) != 0);
    QWidget *viewport = g.grid.view()->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        viewport->render(&painter);
    }
    state.counters["first_row"] = visibleRows(*g.grid.view()).first;
}

// The engine reading the same number of rows at the end of the table by key.
void BM_Grid_ReadVisibleCells_Raw(benchmark::State &state)
{
    ContactGrid &g = contactGrid();
    g.scrollTo(true);
    const auto [first, last] = visibleRows(*g.grid.view());
    bench::RawStatement statement(bench::largeDatabase().handle(),
                                  "SELECT * FROM CUSHF WHERE CUSHF_CDE BETWEEN ? AND ?");
    statement.bindInteger(1, first + 1);
    statement.bindInteger(2, last + 1);
    bench::RawRow row;
    for (auto _ : state) {
        statement.reset();
        while (statement.step())
            row.read(statement.handle());
    }
    state.counters["rows"] = last - first + 1;
}

BENCHMARK(BM_Grid_ReadVisibleCells)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Grid_PaintVisibleCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grid_ReadVisibleCells_Raw)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A click on the name column's header: the grid's own order of 100,000 rows (each
// iteration flips between ascending and descending, both full sorts).
void BM_Grid_SortByName(benchmark::State &state)
{
    ContactGrid &g = contactGrid();
    bool ascending = true;
    for (auto _ : state) {
        g.grid.sortBy(g.nameColumn, ascending ? SortState::Ascending : SortState::Descending);
        ascending = !ascending;
    }
    g.grid.sortBy(-1, SortState::None);
    state.SetItemsProcessed(state.iterations() * g.grid.rowCount());
}

// The engine sorting the same rows by the same column and reading them all.
void BM_Grid_SortByName_Raw(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readAllRows(db.handle(), "SELECT * FROM CUSHF ORDER BY CUSHF_NAM"));
}

BENCHMARK(BM_Grid_SortByName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_Grid_SortByName_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// Every column sized to its caption and all 100,000 rows of its texts.
void BM_Grid_BestFit(benchmark::State &state)
{
    ContactGrid &g = contactGrid();
    for (auto _ : state)
        g.grid.bestFit();
    state.SetItemsProcessed(state.iterations() * g.grid.rowCount() * g.grid.columnCount());
}

// The engine reading every cell of the same rows: the least that touching each costs.
void BM_Grid_BestFit_Raw(benchmark::State &state)
{
    bench::BenchDatabase &db = bench::largeDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readAllRows(db.handle(), "SELECT * FROM CUSHF"));
}

BENCHMARK(BM_Grid_BestFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_Grid_BestFit_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

const bool declared =
    bench::declareGrowthCheck({"grid: reading a screenful of cells at the top / at the bottom of 100,000 rows",
                               {"BM_Grid_ReadVisibleCells/0", "BM_Grid_ReadVisibleCells/1"},
                               {1, 1},
                               1.5})
    && bench::declareGrowthCheck({"grid: painting the viewport at the top / at the bottom of 100,000 rows",
                                  {"BM_Grid_PaintVisibleCells/0", "BM_Grid_PaintVisibleCells/1"},
                                  {1, 1},
                                  1.5})
    // Painting a screenful takes milliseconds; reading its cells must stay a small part of one frame.
    && bench::declareComparison({"grid: a screenful of cells at the bottom (engine: those rows read by key)",
                                 {"BM_Grid_ReadVisibleCells/1"},
                                 {"BM_Grid_ReadVisibleCells_Raw"},
                                 {bench::Goal::MillisecondsAtMost, 1.0}})
    && bench::declareComparison({"grid: sort 100,000 contacts by name (engine: ORDER BY and read)",
                                 {"BM_Grid_SortByName"},
                                 {"BM_Grid_SortByName_Raw"},
                                 {bench::Goal::MillisecondsAtMost, 300}})
    && bench::declareComparison({"grid: best fit of 22 columns over 100,000 rows (engine: read every cell)",
                                 {"BM_Grid_BestFit"},
                                 {"BM_Grid_BestFit_Raw"},
                                 {bench::Goal::MillisecondsAtMost, 500}});

} // namespace
