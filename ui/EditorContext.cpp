/*
 * Gathers what the editor's pages share: the unit model, the curves built from it, the language
 * texts and an optional link session. Commands the model emits are routed through Send to the
 * attached session, or to a stored observer when no session is attached. Unit id and online state
 * are read from the session when there is one, and otherwise from the model or from fixed offline
 * values.
 */
#include "ui/EditorContext.h"

#include "session/Session.h"
#include "ui/Channels.h"
#include "ui/UnitText.h"

namespace merida {

// Both hooks are set here so that every model edit reaches the link and the curves from the first
// edit on.
EditorContext::EditorContext(DialogRunner& runner) : runner_(runner), curves_(model_) {
    model_.SetSender([this](const Command& cmd, bool keep) { Send(cmd, keep); });
    model_.SetCurvesChangedHandler([this](int ch) { curves_.MarkCurvesChanged(ch); });
}

// Both hooks are emptied so that the model, destroyed after this body runs, no longer calls back
// into this object.
EditorContext::~EditorContext() {
    model_.SetSender({});
    model_.SetCurvesChangedHandler({});
}

// A null session detaches the link. The stored observer is handed over again, so a session
// attached after SetCommandObserver still reports its commands.
void EditorContext::AttachSession(Session* session) {
    session_ = session;
    if (session_ != nullptr) session_->SetCommandObserver(observer_);
}

QString EditorContext::Text(std::string_view key) const {
    // The explicit length means the key need not be null-terminated.
    return texts_.LookupText(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
}

// A session takes precedence; with neither a session nor an observer, the command is dropped.
void EditorContext::Send(const Command& cmd, bool keep) {
    if (session_ != nullptr) {
        session_->SendCommand(cmd, keep);
    } else if (observer_) {
        observer_(cmd, keep);
    }
}

void EditorContext::SetCommandObserver(CommandObserver observer) {
    observer_ = std::move(observer);
    if (session_ != nullptr) session_->SetCommandObserver(observer_);
}

QString EditorContext::ChannelNameText(int ch) const {
    if (!IsChannel(ch)) return {};
    const QString name = UnitTextToQString(model_.GetNameText(ch)).trimmed();
    // A name that is blank after trimming shows as the channel's suffix instead.
    return name.isEmpty() ? ChannelSuffix(ch) : name;
}

QString EditorContext::ChannelTitle(int ch) const {
    const QString name = ChannelNameText(ch);
    const QString suffix = ChannelSuffix(ch);
    // A channel named "Sub" with suffix "Out2" reads "Out2 Sub"; an unnamed one reads just "Out2".
    return name == suffix ? suffix : suffix + QLatin1Char(' ') + name;
}

int EditorContext::UnitId() const { return session_ != nullptr ? session_->UnitId() : model_.UnitId(); }

void EditorContext::SetUnitId(int id) {
    // Ids outside 1 to 254 are ignored silently, and no signal is emitted for them.
    if (id < 1 || id > 254) return;
    if (session_ != nullptr) {
        session_->SetUnitId(static_cast<std::uint8_t>(id));  // the model's too
    } else {
        model_.SetUnitId(static_cast<std::uint8_t>(id));
    }
    emit unitIdChanged();
}

void EditorContext::SetAddress(const std::array<int, 4>& octets) {
    network_.octets = octets;
    emit addressChanged();
}

bool EditorContext::IsOnline() const { return session_ != nullptr && session_->IsOnline(); }
bool EditorContext::HasAnswered() const { return session_ != nullptr && session_->HasAnswered(); }
// Without a session these read as offline: false, false and preset 0.
int EditorContext::CurrentPreset() const { return session_ != nullptr ? session_->CurrentPreset() : 0; }

}  // namespace merida
