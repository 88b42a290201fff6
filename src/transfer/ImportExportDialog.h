// The dialog "导入/导出": contacts in from a vCard or CSV file, into a chosen group, with a
// preview of what the file holds and how its duplicates are handled; contacts out to a
// vCard or CSV file, of the selected group (with or without its subgroups), of the
// contact list's search result, or all; tasks and memos in from and out to an iCalendar
// file. Reading, importing and exporting run off the
// user-interface thread on connections of their own, under a progress dialog that can
// stop them; an import stores all or nothing.
#pragma once

#include "exchange/ContactFiles.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace data {
class Connection;
}
namespace platform {
class Clock;
class ProgressMeter;
class FileDialog;
class MessageBoxes;
}

namespace transfer {

struct TransferServices {
    platform::MessageBoxes &boxes;
    platform::FileDialog &fileDialog;
    const platform::Clock &clock;       // when a calendar is written
    data::Connection &connection;       // the window's: its groups are listed from it
    std::optional<qint64> selectedGroup; // the contact group the contacts panel shows
    std::vector<qint64> searchResult;    // the contacts its list shows
};

class ImportExportDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPreviewRows = 50;

    ImportExportDialog(TransferServices services, QWidget *owner);

    // Something was stored: the window shows the file again.
    bool imported() const { return imported_; }

    // --- the commands, as the buttons call them; errors are told in the error box ---
    // "选择文件…": a file to import, read for the preview.
    void chooseImportFile();
    // Reads `path` for the preview: its first contacts, how many duplicates, what could
    // not be read.
    void previewFile(const QString &path);
    // "导入": stores the previewed file's contacts.
    void importFile();
    // "导出…": asks where, then writes the contacts chosen.
    void exportContacts();
    // "从日历文件导入…": an iCalendar file's tasks and memos stored.
    void importCalendar();
    // "导出到日历文件…": every task and memo written into an iCalendar file.
    void exportCalendar();

    QLineEdit *importPath() const { return importPath_; }
    QComboBox *importGroup() const { return importGroup_; }
    QComboBox *duplicates() const { return duplicates_; }
    QTableWidget *preview() const { return preview_; }
    QLabel *summary() const { return summary_; }
    QListWidget *problems() const { return problems_; }
    QPushButton *importButton() const { return importButton_; }
    QComboBox *exportWhich() const { return exportWhich_; }
    QComboBox *exportFormat() const { return exportFormat_; }
    QPushButton *exportButton() const { return exportButton_; }

private:
    void buildLayout();
    QWidget *buildImportPage();
    QWidget *buildExportPage();
    QWidget *buildCalendarPage();
    void listGroups();
    // Runs `work` off the user-interface thread under the progress dialog showing
    // `label`, on a connection of its own to the window's file; throws what it throws.
    void runOnOwnConnection(const QString &label, const std::function<void(data::Connection &, platform::ProgressMeter &)> &work);
    // Likewise with the file at `path` open for reading, the progress its bytes read;
    // `label` names the file as %1.
    void readOnOwnConnection(const QString &path, const QString &label,
                             const std::function<void(data::Connection &, QFile &, const std::function<bool()> &cancelled)> &work);
    void guarded(const std::function<void()> &action);

    TransferServices services_;
    QLineEdit *importPath_ = nullptr;
    QLabel *importFormat_ = nullptr;
    QComboBox *importGroup_ = nullptr;
    QComboBox *duplicates_ = nullptr;
    QTableWidget *preview_ = nullptr;
    QLabel *summary_ = nullptr;
    QListWidget *problems_ = nullptr;
    QPushButton *importButton_ = nullptr;
    QComboBox *exportWhich_ = nullptr;
    QComboBox *exportFormat_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    std::optional<exchange::ContactFormat> previewedFormat_; // of the file previewed; none: nothing to import
    bool imported_ = false;
};

} // namespace transfer
