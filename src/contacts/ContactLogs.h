// The call, visit and file logs of the current contact: the datasets CUSCAL_Quy,
// CUSVST_Quy and CUSFLE_Quy, the three tab pages that show and edit them, and the
// pages' add and delete commands. Call and visit rows are written after each post and
// before their dataset closes; file rows are written by their own add and delete.
//
// Owned by the contacts panel. It owns the datasets and the pages; a page the panel
// has put into its tab widget may be destroyed with that widget first. It uses (never
// owns) the connection, the platform services and the owner window (the main window,
// which owns every box and shell request), all of which must outlive it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QToolButton;

namespace controls {
class BoundEditor;
class DataGrid;
}
namespace data {
class Connection;
class Dataset;
}
namespace platform {
class Clock;
class FileDialog;
class MessageBoxes;
class Shell;
}

namespace contacts {

class ContactLogs : public QObject {
    Q_OBJECT

public:
    ContactLogs(data::Connection &connection, platform::MessageBoxes &boxes, platform::FileDialog &fileDialog,
                platform::Shell &shell, platform::Clock &clock, QWidget *owner);
    ~ContactLogs() override;

    // The tab pages "通话记录", "拜访记录" and "文件资料", without a parent until the
    // panel places them.
    QWidget *callPage() const { return callPage_; }
    QWidget *visitPage() const { return visitPage_; }
    QWidget *filePage() const { return filePage_; }

    // The datasets, for the main window's lists of data-control and closing datasets.
    data::Dataset &callLog() const { return *calls_.dataset; }   // CUSCAL_Quy
    data::Dataset &visitLog() const { return *visits_.dataset; } // CUSVST_Quy
    data::Dataset &fileLog() const { return *files_.dataset; }   // CUSFLE_Quy

    // Cushf_QuyAfterScroll: shows the logs of `contactCode`, or empty logs when the
    // contact list has no row (nullopt). Closes and reopens the call, visit and file
    // datasets in this order; closing writes a call or visit row still being edited.
    // Throws data::DbError at the first step that fails (a log that could not be
    // closed keeps its rows and its contact); the caller shows it.
    void reload(std::optional<qint64> contactCode);

    // The toolbar commands, callable as the buttons call them. Each throws
    // data::DbError when the database refuses; the buttons show it in the error box.
    void BtnInsertRecordClick(); // "新增" call: a row dated today, stored at once
    void BtnDeleteRecordClick(); // "删除" call, after the question
    void RzToolButton1Click();   // "新增" visit
    void RzToolButton2Click();   // "删除" visit
    void RzToolButton4Click();   // "新增" file: a file chosen in the open-file dialog
    void RzToolButton5Click();   // "删除" file reference (the file stays on disk)
    // A double click on the file grid: the shell opens the current row's file.
    void cxGridDBTableView5CellDblClick();

private:
    // One log: its dataset, the grid that shows it, the column that names its contact
    // and its statements.
    struct Log {
        std::unique_ptr<data::Dataset> dataset;
        QPointer<controls::DataGrid> grid; // its current row is the row the commands act on
        QString codeField;                 // the contact code column, e.g. CUSCAL_CDE
        QString contactStatement;          // the statement the contact's code is appended to
        QString emptyStatement;            // the statement when there is no contact
        std::optional<qint64> contactCode; // the contact whose rows the dataset holds
    };

    static void setUpLog(Log &log, const QString &codeField, const QString &contactStatement,
                         const QString &emptyStatement);
    void reloadLog(Log &log, std::optional<qint64> contactCode);
    void addDatedRow(Log &log, const QString &dateField);
    void deleteCurrentRow(Log &log);
    bool confirmDelete(const QString &question);
    void reportError(const QString &message) const;
    void updateEditability();
    void buildCallPage();
    void buildVisitPage();
    void buildFilePage();
    // Binds each editor to its field of the log and routes its errors to the error box.
    void bindEditors(const Log &log, const std::vector<std::pair<controls::BoundEditor *, QString>> &editors);
    static bool showsRow(const Log &log);
    void connectCommand(QToolButton *button, void (ContactLogs::*command)());

    platform::MessageBoxes &boxes_;
    platform::FileDialog &fileDialog_;
    platform::Shell &shell_;
    platform::Clock &clock_;
    QPointer<QWidget> owner_; // the main window; owns the boxes and shell requests

    Log calls_;  // CUSCAL_Quy
    Log visits_; // CUSVST_Quy
    Log files_;  // CUSFLE_Quy

    // The pages: owned here until a tab widget takes them; destroyed before the datasets.
    QPointer<QWidget> callPage_;
    QPointer<QWidget> visitPage_;
    QPointer<QWidget> filePage_;
};

} // namespace contacts
