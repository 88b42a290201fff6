// The contacts panel over one group of 100,000 contacts, shown offscreen at a usual
// window size: selecting the group until the list (best fitted) and the three logs of
// its first contact are shown, and the search by name over every contact. Each beside
// its raw twin on the same connection handle: the same statements stepped through,
// every cell read. Drawn offscreen when there is no display.
#include "BenchDatabase.h"
#include "CountingMessageBoxes.h"
#include "PanelMeasures.h"
#include "RawEngine.h"
#include "Summary.h"
#include "WidgetApplication.h"

#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "controls/DataGrid.h"
#include "data/Dataset.h"
#include "data/ScratchQuery.h"
#include "desktop/DesktopShell.h"
#include "desktop/QtFileDialog.h"
#include "platform/SystemClock.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr qint64 kGroup = 2;   // every contact is filed here
constexpr char kGroupSql[] = "SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=2";
constexpr char kCallsSql[] = "SELECT * FROM CUSCAL WHERE CUSCAL_CDE=1";
constexpr char kVisitsSql[] = "SELECT * FROM CUSVST WHERE CUSVST_CDE=1";
constexpr char kFilesSql[] = "SELECT * FROM CUSFLE WHERE CUSFLE_CDE=1";
constexpr int kNameItem = 1; // "姓名" in the search box
// A given name's character: about one name in thirteen has it.
const QString kNameText = QStringLiteral("伟");
constexpr char kSearchSql[] = "SELECT * FROM CUSHF WHERE 1=1 and\r\nCUSHF_NAM LIKE '%伟%'";

using bench::CountingMessageBoxes;

// The panel in a window of its own on a file of 100,000 contacts in one group, the
// first of them with two calls, a visit and a file; shown once before any measuring.
struct ContactsWindow {
    bench::BenchDatabase db{bench::Contents{100000, 1, 0, 0}};
    data::ScratchQuery scratch{db.connection()};
    CountingMessageBoxes boxes;
    platform::QtFileDialog fileDialog;
    platform::DesktopShell shell;
    platform::SystemClock clock;
    QWidget window;
    contacts::ContactsPanel *panel;

    ContactsWindow()
    {
        for (const char *sql : {
                 "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (1, '2026-05-01', '呼出', '报价')",
                 "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (1, '2026-05-02', '呼入', '回电')",
                 "INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE, CUSVST_TME, CUSVST_ME, CUSVST_HE, CUSVST_NOTE) "
                 "VALUES (1, '2026-05-05', '10:00:00', '王经理', '李总', '看样品')",
                 "INSERT INTO CUSFLE (CUSFLE_CDE, CUSFLE_FILE_NAM) VALUES (1, '/tmp/合同.txt')",
             })
            scratch.execute(QString::fromUtf8(sql));
        panel = new contacts::ContactsPanel(db.connection(), scratch,
                                            contacts::ContactServices{boxes, fileDialog, shell, clock}, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window.resize(1200, 700);
        window.show();
        QCoreApplication::processEvents();
    }

    // The group listed, with its first contact's logs.
    bool groupShown()
    {
        data::Dataset &list = panel->contactList();
        contacts::ContactLogs &logs = panel->logs();
        return boxes.shown == 0 && list.recordCount() == db.contents().contacts && list.currentRow() == 0
            && logs.callLog().recordCount() == 2 && logs.visitLog().recordCount() == 1
            && logs.fileLog().recordCount() == 1;
    }
};

ContactsWindow &contactsWindow()
{
    bench::ensureApplication();
    static ContactsWindow *window = new ContactsWindow; // lives until the process ends
    return *window;
}

// --- selecting the group ---

void BM_Contacts_SelectGroup(benchmark::State &state)
{
    ContactsWindow &w = contactsWindow();
    for (auto _ : state) {
        w.panel->listGroup(kGroup);
        QCoreApplication::processEvents();
    }
    if (!w.groupShown())
        state.SkipWithError(("the group's list and logs are not shown: " + w.boxes.lastText.toStdString()).c_str());
    state.SetItemsProcessed(state.iterations() * w.db.contents().contacts);
}

// The floor: the engine reading the same rows (the group's contacts, then the first
// contact's calls, visits and files), then the grid's own best fit of the loaded list.
// The counters give the two parts.
void BM_Contacts_SelectGroup_RawReadAndBestFit(benchmark::State &state)
{
    ContactsWindow &w = contactsWindow();
    w.panel->listGroup(kGroup);
    QCoreApplication::processEvents();
    if (!w.groupShown()) {
        state.SkipWithError("the group's list is not loaded");
        return;
    }
    sqlite3 *db = w.db.handle();
    bench::measureRawReadThenBestFit(
        state,
        [&] {
            const int contacts = bench::readAllRows(db, kGroupSql);
            const int logRows = bench::readAllRows(db, kCallsSql) + bench::readAllRows(db, kVisitsSql)
                + bench::readAllRows(db, kFilesSql);
            return contacts == w.db.contents().contacts && logRows == 4;
        },
        [&] { w.panel->contactGrid()->bestFit(); }, "the raw read did not return the group's contacts and logs");
}

// Three repetitions each: the summary compares the medians, which the machine's other
// work moves less than a single run.
BENCHMARK(BM_Contacts_SelectGroup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Contacts_SelectGroup_RawReadAndBestFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// --- the search by name ---

void BM_Contacts_SearchByName(benchmark::State &state)
{
    ContactsWindow &w = contactsWindow();
    w.panel->searchField()->setCurrentIndex(kNameItem);
    w.panel->searchText()->setText(kNameText);
    bench::measurePanelSearch(
        state, [&] { w.panel->search(); }, [&] { return w.panel->contactList().recordCount(); }, w.boxes,
        w.db.contents().contacts);
}

void BM_Contacts_SearchByName_Raw(benchmark::State &state)
{
    ContactsWindow &w = contactsWindow();
    bench::measureRawSearch(state, w.db.handle(), kSearchSql, w.db.contents().contacts);
}

BENCHMARK(BM_Contacts_SearchByName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8)->Repetitions(3);
BENCHMARK(BM_Contacts_SearchByName_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8)->Repetitions(3);

const bool declared =
    bench::declareComparison({"contacts: show a group of 100,000 (read+best fit)",
                              {"BM_Contacts_SelectGroup"},
                              {"BM_Contacts_SelectGroup_RawReadAndBestFit"},
                              {bench::Goal::RatioAtMost, 2.0}})
    && bench::declareComparison({"contacts: search 100,000 by a name character",
                                 {"BM_Contacts_SearchByName"},
                                 {"BM_Contacts_SearchByName_Raw"},
                                 {bench::Goal::RatioAtMost, 1.5}});

} // namespace
