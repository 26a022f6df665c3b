#pragma once
// The File menu's commands: preset files (Open, Save), filter files (Import, Export), the
// unit file (Upload, Download and the download's read-back check) and Factory Default.
//
// The read-back: after a download the unit restarts; the window finds it again, reads it
// and says whether it holds the file. The presenter forwards the session's reports here;
// TakeReadBack takes an uploaded unit file that is the read-back (true) instead of asking
// where to save it.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "model/UnitImage.h"
#include "session/SessionView.h"

namespace merida {

class EditorContext;
class MainWindow;
struct UnitFileData;

class FileCommands : public QObject {
public:
    FileCommands(EditorContext& context, MainWindow& window);
    ~FileCommands() override;

    void Open();
    void Save();
    // A filter text file onto a channel's PEQ bands, after the confirmation dialog; a
    // channel's bands as such a file. Both offer the channel of the page shown first.
    void ImportFilters();
    void ExportFilters();
    // A measurement file onto the chart of the channel page shown; the Fit dialog for that
    // channel's measurement. Both need a channel page on screen.
    void LoadMeasurement();
    void FitBands();
    void Upload();
    void Download();
    void FactoryDefault();
    // "Compare with unit": reads the unit and lists where it differs from what the editor
    // shows, with the choice of sending the editor's settings or taking the unit's
    // (UnitReview).
    void CompareWithUnit();

    void OnSequenceFinished(SessionSequence sequence);
    void OnConnectionClosed();
    void OnSearchFailed();
    bool TakeReadBack(std::span<const std::uint8_t> unitFile);
    // The unit never confirmed a store: once it is read again, the store is offered again.
    void OnStoreCutOff(int number, const QString& name);

private:
    // Writes a unit file into the unit and checks it afterwards (false: it did not start).
    bool StartDownload(const QString& shownName, std::vector<std::uint8_t> bytes, std::unique_ptr<UnitFileData> data);
    void FinishDownloadCheck();
    // After a read: what the link cut off (a download, a store), offered again.
    void OfferWhatWasCutOff();

    struct DownloadCheck {
        // Interrupted: the link went while writing; offered again after the next read.
        enum class Stage { Writing, Restarting, Reconnecting, ReadingBack, Interrupted };
        Stage stage = Stage::Writing;
        QString fileName;
        std::vector<std::uint8_t> bytes;     // the file as read
        std::unique_ptr<UnitFileData> data;  // what was written
        int differences = 0;
        int searches = 0;
    };
    struct CutOffStore {
        int number = 0;
        QString name;
    };
    static constexpr int kReconnectPauseMs = 1000;
    static constexpr int kReconnectTries = 8;

    EditorContext& context_;
    MainWindow& window_;
    std::unique_ptr<DownloadCheck> downloadCheck_;
    std::optional<CutOffStore> cutOffStore_;
};

}  // namespace merida
