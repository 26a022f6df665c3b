#pragma once
// EditorContext: what every page and dialog of the window is given — the unit model, the
// device session (absent in a window built without links), the language texts, the dialog
// runner and the typed dialogs, and the way to the page switch. The window owns it.
//
// The model's commands leave through Send, the model's only sender, set once here:
// with a session they go to Session::SendCommand (dropped there while no link is open);
// without one they are dropped. An observer (tests) sees each frame exactly once, at the
// point where it is handed towards the link.

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "model/UnitModel.h"
#include "ui/Language.h"
#include "ui/Measurements.h"
#include "ui/ResponseCurves.h"

namespace merida {

class DialogRunner;
class EditHistory;
class EditorDialogs;
class Session;

// The unit's network address for the network link, as the settings dialog and --address
// set it; read by the connection search at every attempt.
struct NetworkSettings {
    std::array<int, 4> octets{192, 168, 1, 101};
    quint16 port = 0;         // 0: the link's default port
    bool automatic = false;   // automatic mode: no address, the network is no candidate
};

class EditorContext final : public QObject {
    Q_OBJECT
public:
    using CommandObserver = std::function<void(const Command&, bool keep)>;

    explicit EditorContext(DialogRunner& runner);
    ~EditorContext() override;
    EditorContext(const EditorContext&) = delete;
    EditorContext& operator=(const EditorContext&) = delete;

    UnitModel& model() { return model_; }
    const UnitModel& model() const { return model_; }

    // The session, once the window has made one; nullptr otherwise.
    Session* session() const { return session_; }
    void AttachSession(Session* session);

    // The curves of every response chart; the model reports its curve changes here.
    ResponseCurves& curves() { return curves_; }
    const ResponseCurves& curves() const { return curves_; }
    // The measurements loaded onto the channel charts.
    Measurements& measurements() { return measurements_; }
    Texts& texts() { return texts_; }
    const Texts& texts() const { return texts_; }
    // The text of a language key in the current language (English when the table lacks it).
    QString Text(std::string_view key) const;
    QString Text(const QString& key) const { return texts_.LookupText(key); }
    bool IsEnglish() const { return texts_.CurrentLanguage() == kLanguageEnglish; }

    DialogRunner& runner() { return runner_; }
    EditorDialogs& dialogs() { return *dialogs_; }
    // The window's undo history, once the window has made it; nullptr otherwise. An action
    // that edits several parameters holds an EditHistory::Step while it does.
    EditHistory* history() const { return history_; }
    void SetHistory(EditHistory* history) { history_ = history; }
    void SetDialogs(EditorDialogs* dialogs) { dialogs_ = dialogs; }

    // The page switch, as a click on page button p; `channel` is the channel the user came
    // for (the block diagram's GEQ block), or -1. Set by the window.
    void ShowPage(int p, int channel = -1) const {
        if (showPage_) showPage_(p, channel);
    }
    void SetPageSwitch(std::function<void(int, int)> showPage) { showPage_ = std::move(showPage); }

    // SetChannelNameAndShow: the one way a channel is renamed — the block diagram's label
    // and the page button's hint, the model, and the unit (the name command, queued).
    // Set by the window; ch outside 0-11 is ignored.
    void SetChannelNameAndShow(int ch, const ChannelName& name) const {
        if (setChannelName_) setChannelName_(ch, name);
    }
    void SetChannelNameHandler(std::function<void(int, const ChannelName&)> handler) {
        setChannelName_ = std::move(handler);
    }

    // ---- Channel names ------------------------------------------------------------------------
    // The channel's name as the unit stores it ("Bühne C"), or its short name ("InC") when
    // it has none.
    QString ChannelNameText(int ch) const;
    // What a heading, hint or accessible name calls the channel: "InC" when it carries its
    // short name or none, "InC Bühne C" otherwise.
    QString ChannelTitle(int ch) const;

    // ---- Commands --------------------------------------------------------------------------
    void Send(const Command& cmd, bool keep);
    void SetCommandObserver(CommandObserver observer);

    // ---- Facts the session keeps (the model's or the defaults without a session) -----------
    int UnitId() const;
    // 1-254; other values are ignored.
    void SetUnitId(int id);
    bool IsOnline() const;
    bool HasAnswered() const;
    int CurrentPreset() const;

    const NetworkSettings& network() const { return network_; }
    void SetAddress(const std::array<int, 4>& octets);
    void SetNetworkPort(quint16 port) { network_.port = port; }
    void SetAutomaticAddress(bool automatic) { network_.automatic = automatic; }

    // Controls showing channels `channels` (bit c = channel c) must be written again from
    // the model: an edit through one copy of a control reaches its twin on another page and
    // the controls of the edited channel's link group.
    void NotifyChannelsChanged(unsigned channels) { emit channelsChanged(channels); }

signals:
    void channelsChanged(unsigned channels);
    // The unit ID or the unit's address was set (the preset bar shows both).
    void unitIdChanged();
    void addressChanged();

private:
    DialogRunner& runner_;
    UnitModel model_;
    ResponseCurves curves_;
    Measurements measurements_;
    Texts texts_;
    Session* session_ = nullptr;
    EditorDialogs* dialogs_ = nullptr;
    EditHistory* history_ = nullptr;
    CommandObserver observer_;
    std::function<void(int, int)> showPage_;
    std::function<void(int, const ChannelName&)> setChannelName_;
    NetworkSettings network_;
};

}  // namespace merida
